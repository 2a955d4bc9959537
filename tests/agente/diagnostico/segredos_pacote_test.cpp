// What the support bundle must not carry: secret members of the station file, passwords inside
// addresses, any copy of the token; and the end of the log cut at a whole line.
#include "agente/diagnostico/segredos_pacote.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "../../apoio/ambiente.hpp"
#include "agente/config/registro.hpp"
#include "plataforma/arquivos.hpp"

namespace {

struct CasoMascara {
    const char* nome;
    std::string arquivo;
    std::optional<std::string> esperado;
};

class ArquivoPostoMascarado : public ::testing::TestWithParam<CasoMascara> {};

TEST_P(ArquivoPostoMascarado, TrocaSoOsSegredos) {
    EXPECT_EQ(agente::arquivoPostoMascarado(GetParam().arquivo), GetParam().esperado);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, ArquivoPostoMascarado,
    ::testing::Values(
        CasoMascara{"TokenCifrado", "{\"url\":\"wss://a.exemplo/agente\",\"token_cifrado\":\"QUJD\"}",
                    "{\n  \"url\": \"wss://a.exemplo/agente\",\n  \"token_cifrado\": \"***\"\n}"},
        CasoMascara{"TokenVazioFicaVazio", "{\"url\": \"ws://h:1\", \"token_cifrado\": \"\"}",
                    "{\n  \"url\": \"ws://h:1\",\n  \"token_cifrado\": \"\"\n}"},
        CasoMascara{
            "SenhaDoProxyEmCampoProprio",
            "{\"URL\":\"ws://h\",\"Token_Cifrado\":\"x\",\"proxy\":\"http://p:3128\","
            "\"proxy_senha_cifrada\":\"c2VuaGE=\"}",
            "{\n  \"URL\": \"ws://h\",\n  \"Token_Cifrado\": \"***\",\n  \"proxy\": \"http://p:3128\",\n"
            "  \"proxy_senha_cifrada\": \"***\"\n}"},
        CasoMascara{"SenhaDentroDoEndereco",
                    "{\"proxy\":\"http://ana:s3nh@:a@proxy.local:3128/x?y=1\",\"outro\":[1,true,null]}",
                    "{\n  \"proxy\": \"http://ana:***@proxy.local:3128/x?y=1\",\n  \"outro\": [\n    1,\n"
                    "    true,\n    null\n  ]\n}"},
        CasoMascara{
            "CredenciaisDoProxyDoPosto",
            "{\"url\":\"ws://h\",\"token_cifrado\":\"QUJD\",\"leitor\":\"Fab A, série S1\","
            "\"proxy\":\"http://ana:s3nha@p:3128\",\"proxy_credenciais_cifradas\":\"YW5hOnMzbmhh\"}",
            "{\n  \"url\": \"ws://h\",\n  \"token_cifrado\": \"***\",\n  \"leitor\": \"Fab A, série S1\",\n"
            "  \"proxy\": \"http://ana:***@p:3128\",\n  \"proxy_credenciais_cifradas\": \"***\"\n}"},
        CasoMascara{"UsuarioSemSenhaFicaComoEsta", "{\"proxy\":\"http://ana@proxy.local:3128\"}",
                    "{\n  \"proxy\": \"http://ana@proxy.local:3128\"\n}"},
        CasoMascara{"NaoEJSON", "{não é json", std::nullopt},
        CasoMascara{"NaoEObjeto", "[\"token\"]", std::nullopt}),
    [](const ::testing::TestParamInfo<CasoMascara>& i) { return std::string(i.param.nome); });

TEST(SemSegredos, TrocaTodaOcorrenciaDeCadaSegredo) {
    EXPECT_EQ(agente::semSegredos("tok-1 e tok-1, QUJD; tok", {"tok-1", "", "QUJD"}), "*** e ***, ***; tok");
    EXPECT_EQ(agente::semSegredos("aaaa", {"aa"}), "******");
}

struct CasoFinalLog {
    const char* nome;
    std::string log;
    std::uintmax_t limite;
    std::string fim;
};

class FinalDoLog : public ::testing::TestWithParam<CasoFinalLog> {
  protected:
    apoio::PastaTemporaria pastaLog;
    apoio::AmbienteTemporario programDataLog{"ProgramData", plataforma::textoCaminho(pastaLog.caminho())};
};

TEST_P(FinalDoLog, CortaNumaLinhaInteira) {
    std::filesystem::create_directories(agente::caminhoLog().parent_path());
    std::ofstream(agente::caminhoLog(), std::ios::binary) << GetParam().log;
    EXPECT_EQ(agente::finalDoLog(GetParam().limite), GetParam().fim);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, FinalDoLog,
    ::testing::Values(CasoFinalLog{"MenorQueOLimite", "a\nb\n", 10, "a\nb\n"},
                      CasoFinalLog{"DoTamanhoDoLimite", "a\nb\n", 4, "a\nb\n"},
                      CasoFinalLog{"CorteNoMeioDeUmaLinha", "primeira\nsegunda\nterceira\n", 12,
                                   "terceira\n"},
                      CasoFinalLog{"CorteLogoDepoisDeUmaQuebra", "primeira\nsegunda\nterceira\n", 17,
                                   "segunda\nterceira\n"},
                      CasoFinalLog{"LinhaMaiorQueOLimite", "uma linha longa demais\n", 5, ""},
                      CasoFinalLog{"Vazio", "", 5, ""}),
    [](const ::testing::TestParamInfo<CasoFinalLog>& i) { return std::string(i.param.nome); });

TEST(FinalDoLogAusente, SemArquivoNaoHaNada) {
    apoio::PastaTemporaria pasta;
    apoio::AmbienteTemporario programData{"ProgramData", plataforma::textoCaminho(pasta.caminho())};
    EXPECT_EQ(agente::finalDoLog(100), std::nullopt);
}

}  // namespace
