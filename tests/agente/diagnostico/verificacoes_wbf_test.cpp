// The framework checks over a scripted framework: units, raw session, and test reads with a real
// fingerprint image from the shared data.
#include "agente/diagnostico/verificacoes_wbf.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <sstream>

#include "../../plataforma/winbio/wbf_falso.hpp"
#include "../captura/leitores_falsos.hpp"
#include "agente/captura/captura.hpp"
#include "motor/motor.hpp"
#include "plataforma/winbio/registro_bir.hpp"

using Chamadas = std::vector<std::string>;
using namespace std::chrono_literals;

namespace {

const std::string kDicaAcesso =
    "abra o conector como Administrador (a imagem pura do dedo só é liberada para administrador)";

// A real fingerprint from the shared data; nothing when the data is absent.
std::optional<plataforma::ImagemCinza> digitalReal() {
    const char* dados = std::getenv("VESTRIO_DADOS_COMPARTILHADOS");
    if (dados == nullptr) return std::nullopt;
    std::ifstream f(std::filesystem::path(dados) / "digitais" / "fvc2000-db1b" / "101_1.png",
                    std::ios::binary);
    if (!f) return std::nullopt;
    const std::vector<std::uint8_t> png((std::istreambuf_iterator<char>(f)),
                                        std::istreambuf_iterator<char>());
    auto img = plataforma::decodificarPNG(png);
    if (!img) return std::nullopt;
    return *img;
}

teste::Roteiro comAmostra(const plataforma::ImagemCinza& img) {
    teste::Roteiro r;
    r.amostra = plataforma::montarRegistroBIR(img, 500);
    return r;
}

}  // namespace

TEST(VerificarWBF, ErroDaListagemTrazADica) {
    teste::Roteiro r;
    r.enumerar = static_cast<std::int32_t>(0x80070005u);
    const auto v = agente::verificarWBF(teste::wbfFalso(r));
    EXPECT_EQ(v.Nome, "Leitor visto pelo Windows Biometric Framework");
    EXPECT_FALSE(v.OK);
    EXPECT_EQ(v.Detalhe, "WinBioEnumBiometricUnits falhou (HRESULT 0x80070005): " + kDicaAcesso);
    EXPECT_EQ(v.Solucao, kDicaAcesso);

    r.enumerar = static_cast<std::int32_t>(0x80001234u);
    const auto semDica = agente::verificarWBF(teste::wbfFalso(r));
    EXPECT_EQ(semDica.Detalhe, "WinBioEnumBiometricUnits falhou (HRESULT 0x80001234)");
    EXPECT_EQ(semDica.Solucao, "");
}

TEST(VerificarWBF, NenhumUmOuDoisLeitores) {
    const auto nenhum = agente::verificarWBF(teste::wbfFalso({}));
    EXPECT_FALSE(nenhum.OK);
    EXPECT_EQ(nenhum.Detalhe, "o WBF não enxerga nenhum leitor");
    EXPECT_EQ(nenhum.Solucao,
              "confira o item \"Leitor USB e driver\"; se ele está ok, desplugue e plugue o leitor e "
              "reinicie o PC");

    teste::Roteiro r;
    r.unidades.push_back(
        teste::esquemaUnidade(3, u"USB\\VID_1162", u"Leitor", u"SecuGen", u"Hamster Pro 20"));
    const auto um = agente::verificarWBF(teste::wbfFalso(r));
    EXPECT_TRUE(um.OK);
    EXPECT_FALSE(um.Aviso);
    EXPECT_EQ(um.Detalhe, "#3 SecuGen Hamster Pro 20");

    r.unidades.push_back(
        teste::esquemaUnidade(7, u"USB\\VID_05BA", u"Leitor", u"DigitalPersona", u"U.are.U 4500"));
    const auto dois = agente::verificarWBF(teste::wbfFalso(r));
    EXPECT_TRUE(dois.OK);
    EXPECT_TRUE(dois.Aviso);
    EXPECT_EQ(dois.Detalhe,
              "#3 SecuGen Hamster Pro 20; #7 DigitalPersona U.are.U 4500 — mais de um leitor: a leitura vale "
              "para o "
              "primeiro dedo encostado em qualquer um");
}

TEST(VerificarImagemPura, AbreEFechaSemFoco) {
    const auto v = agente::verificarImagemPura(teste::wbfFalso({}));
    EXPECT_EQ(v.Nome, "Imagem pura do dedo liberada");
    EXPECT_TRUE(v.OK);
    EXPECT_EQ(v.Detalhe, "sessão de captura crua aberta");
    EXPECT_EQ(teste::chamadas(), (Chamadas{"OpenSession", "CloseSession", "EnumBiometricUnits"}));
}

TEST(VerificarImagemPura, CapacidadesDosLeitoresSemEsperarDedo) {
    const std::string dicaRecusa =
        "este leitor não entrega a imagem pura do dedo: instale o driver WBF do fabricante que libera a "
        "captura da imagem (no site do fabricante do leitor) ou use outro leitor (SecuGen Hamster Pro 20 ou "
        "DigitalPersona U.are.U 4500)";
    const std::string dicaSegura = plataforma::dicaHRESULT(0x8009802C);
    const std::string recusa = "o leitor #2 Synaptics FS7600 não declara captura de imagem ao Windows";
    const std::string seguro =
        "o leitor #3 Goodix Sensor é um sensor seguro, cuja imagem o Windows retém quando a entrada segura "
        "aprimorada está ligada";
    struct Caso {
        const char* nome;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> unidades;  // number and capabilities
        bool ok;
        bool aviso;
        std::string detalhe;
        std::string solucao;
    };
    const Caso casos[] = {
        {"leitor que captura", {{1, 0x1}}, true, false, "sessão de captura crua aberta", ""},
        {"driver que não informa capacidades", {{1, 0x0}}, true, false, "sessão de captura crua aberta", ""},
        {"driver que recusa a captura", {{2, 0xE}}, false, false, recusa, dicaRecusa},
        {"o que recusa ao lado de um bom",
         {{1, 0x1}, {2, 0xE}},
         true,
         true,
         "sessão de captura crua aberta; " + recusa + " — " + dicaRecusa,
         ""},
        {"sensor seguro sozinho",
         {{3, 0x10F}},
         true,
         true,
         "sessão de captura crua aberta; " + seguro + " — " + dicaSegura,
         ""},
        {"sensor seguro e driver que recusa",
         {{2, 0x6}, {3, 0x10F}},
         false,
         false,
         recusa + "; " + seguro,
         dicaRecusa},
    };
    // Unit n is the n-th of these readers.
    const std::u16string fabricantes[] = {u"SecuGen", u"Synaptics", u"Goodix"};
    const std::u16string modelos[] = {u"Hamster Pro 20", u"FS7600", u"Sensor"};
    for (const Caso& c : casos) {
        teste::Roteiro r;
        for (const auto& [n, capacidades] : c.unidades)
            r.unidades.push_back(
                teste::esquemaUnidade(n, u"USB", u"Leitor", fabricantes[n - 1], modelos[n - 1], capacidades));
        const auto v = agente::verificarImagemPura(teste::wbfFalso(r));
        EXPECT_EQ(v.OK, c.ok) << c.nome;
        EXPECT_EQ(v.Aviso, c.aviso) << c.nome;
        EXPECT_EQ(v.Detalhe, c.detalhe) << c.nome;
        EXPECT_EQ(v.Solucao, c.solucao) << c.nome;
        EXPECT_EQ(teste::chamadas(), (Chamadas{"OpenSession", "CloseSession", "EnumBiometricUnits", "Free"}))
            << c.nome;
    }
}

TEST(VerificarImagemPura, Recusas) {
    teste::Roteiro r;
    r.abrir = static_cast<std::int32_t>(0x80070005u);
    const auto negado = agente::verificarImagemPura(teste::wbfFalso(r));
    EXPECT_FALSE(negado.OK);
    EXPECT_EQ(negado.Detalhe, "WinBioOpenSession recusou (HRESULT 0x80070005)");
    EXPECT_EQ(negado.Solucao, kDicaAcesso);
    EXPECT_EQ(teste::chamadas(), (Chamadas{"OpenSession"}));

    r.abrir = static_cast<std::int32_t>(0x8000000Au);
    const auto semDica = agente::verificarImagemPura(teste::wbfFalso(r));
    EXPECT_EQ(semDica.Detalhe, "WinBioOpenSession recusou (HRESULT 0x8000000A)");
    EXPECT_EQ(semDica.Solucao, "");
}

TEST(VerificarLeituraTeste, BoaLeituraContaAsMinucias) {
    const auto img = digitalReal();
    if (!img)
        GTEST_SKIP()
            << "sem VESTRIO_DADOS_COMPARTILHADOS/digitais: a leitura de teste precisa de uma digital real";
    const auto modelo = motor::extrairCinza(img->largura, img->altura, img->pixels, 500);
    ASSERT_TRUE(modelo.has_value()) << modelo.error().mensagem();
    ASSERT_GE(modelo->Minucias.size(), 12u);
    const auto avaliada = motor::avaliarCinza(img->largura, img->altura, img->pixels, 500);
    ASSERT_TRUE(avaliada.has_value());
    const int nota = avaliada->qualidade.Nota;

    const auto v = agente::verificarLeituraTeste(plataforma::Foco::janela, teste::wbfFalso(comAmostra(*img)));
    EXPECT_EQ(v.Nome, "Leitura de teste");
    EXPECT_TRUE(v.OK) << v.Detalhe;
    EXPECT_EQ(v.Detalhe, "imagem de 500 dpi, qualidade " + std::to_string(nota) + " (" +
                             std::string(motor::palavraQualidade(nota)) + "), " +
                             std::to_string(modelo->Minucias.size()) + " minúcias (mínimo 12)");
}

TEST(VerificarLeituraTeste, ImagemSemDigitalPedeParaLimparOLeitor) {
    plataforma::ImagemCinza liso{300, 300, std::vector<std::uint8_t>(300 * 300, 200)};
    const auto v = agente::verificarLeituraTeste(plataforma::Foco::janela, teste::wbfFalso(comAmostra(liso)));
    EXPECT_FALSE(v.OK);
    const auto esperado = motor::extrairCinza(300, 300, liso.pixels, 500);
    ASSERT_FALSE(esperado.has_value());
    EXPECT_EQ(v.Detalhe, esperado.error().mensagem());
    EXPECT_EQ(
        v.Solucao,
        "limpe o vidro do leitor com pano seco, encoste o dedo inteiro, parado; dedo muito seco ou molhado "
        "também atrapalha");
}

TEST(VerificarLeituraTeste, FalhaDaCapturaTrazADica) {
    teste::Roteiro r;
    r.abrir = static_cast<std::int32_t>(0x80070005u);
    const auto v = agente::verificarLeituraTeste(plataforma::Foco::janela, teste::wbfFalso(r));
    EXPECT_FALSE(v.OK);
    EXPECT_EQ(v.Detalhe, "WinBioOpenSession falhou (HRESULT 0x80070005): " + kDicaAcesso);
    EXPECT_EQ(v.Solucao, kDicaAcesso);
}

// On a terminal the seconds left count down on one line, erased when the wait ends.
TEST(VerificarLeituraTeste, SemDedoNoPrazo) {
    struct Caso {
        std::chrono::seconds limite;
        bool terminal;
        std::string detalhe;
        std::string naTela;
    };
    const Caso casos[] = {
        {1s, false, "nenhum dedo encostado em 1 segundos", ""},
        {2s, true, "nenhum dedo encostado em 2 segundos",
         "\raguardando o dedo… 2 s\raguardando o dedo… 1 s\r" + std::string(22, ' ') + "\r"},
    };
    for (const Caso& c : casos) {
        teste::Roteiro r;
        r.esperarCancelamento = true;  // the capture ends only when cancelled, with a capture error
        std::ostringstream tela;
        const auto v = agente::verificarLeituraTeste(plataforma::Foco::janela, teste::wbfFalso(r), c.limite,
                                                     c.terminal ? &tela : nullptr);
        EXPECT_FALSE(v.OK);
        EXPECT_EQ(v.Detalhe, c.detalhe);
        EXPECT_EQ(v.Solucao, "clique em Testar leitura e encoste o dedo logo em seguida");
        EXPECT_EQ(tela.str(), c.naTela);
        EXPECT_EQ(teste::chamadas(), (Chamadas{"OpenSession", "CaptureSample", "Cancel", "CloseSession"}));
    }
}

TEST(VerificarLeituraTeste, LeitorOcupadoFalhaNaHora) {
    teste::Roteiro r;
    r.esperarCancelamento = true;
    const auto& wbf = teste::wbfFalso(r);
    auto [ctx, cancelar] = nucleo::Contexto::comCancelamento(nucleo::Contexto::fundo());
    auto doServidor = std::async(std::launch::async, [&, c = ctx] {
        return agente::capturarParaTeste(c, plataforma::Foco::janela, wbf);
    });
    teste::esperarCaptura();

    const auto v = agente::verificarLeituraTeste(plataforma::Foco::janela, wbf);
    cancelar();
    (void)doServidor.get();
    EXPECT_FALSE(v.OK);
    EXPECT_EQ(v.Detalhe, "o leitor está atendendo um pedido do Tavrino agora; tente o teste em instantes");
    EXPECT_EQ(v.Solucao, "");
}

// The checks in the words of the system that drives the readers, its failures carrying what to do.
TEST(VerificacoesDoLeitor, NasPalavrasDoSistema) {
    const teste::LeitoresFalsos nenhum({});
    const auto v = agente::verificarWBF(nenhum);
    EXPECT_EQ(v.Nome, "Leitor visto pelo sistema de teste");
    EXPECT_FALSE(v.OK);
    EXPECT_EQ(v.Detalhe, "o sistema não vê leitor");
    EXPECT_EQ(v.Solucao, "plugue um leitor");

    const auto negado =
        teste::falhaDoLeitor(plataforma::TipoFalha::acessoNegado, "sem acesso", "rode como root");
    const teste::LeitoresFalsos semAcesso(
        {.leitores = nucleo::falha(negado), .acesso = nucleo::falha(negado)});
    const auto lista = agente::verificarWBF(semAcesso);
    EXPECT_EQ(lista.Detalhe, "sem acesso: rode como root");
    EXPECT_EQ(lista.Solucao, "rode como root");
    const auto imagem = agente::verificarImagemPura(semAcesso);
    EXPECT_EQ(imagem.Nome, "Imagem pura do dedo liberada");
    EXPECT_FALSE(imagem.OK);
    EXPECT_EQ(imagem.Detalhe, "sem acesso: rode como root");
    EXPECT_EQ(imagem.Solucao, "rode como root");
}

TEST(VerificacoesDoLeitor, RecusasDaImagemPura) {
    const plataforma::RecusaDeImagem certa{"o leitor #2 só compara digitais", "use outro leitor", true};
    const plataforma::RecusaDeImagem talvez{"o leitor #3 pode reter a imagem", "mude a opção", false};
    struct Caso {
        const char* nome;
        std::size_t leitores;
        std::vector<plataforma::RecusaDeImagem> recusas;
        bool ok, aviso;
        std::string detalhe, solucao;
    };
    const Caso casos[] = {
        {"nenhuma", 1, {}, true, false, "abriu", ""},
        {"a única recusa de vez", 1, {certa}, false, false, certa.Motivo, certa.Dica},
        {"recusa ao lado de um bom",
         2,
         {certa},
         true,
         true,
         "abriu; " + certa.Motivo + " — " + certa.Dica,
         ""},
        {"só pode recusar", 1, {talvez}, true, true, "abriu; " + talvez.Motivo + " — " + talvez.Dica, ""},
        {"todos recusam, um de vez",
         2,
         {talvez, certa},
         false,
         false,
         talvez.Motivo + "; " + certa.Motivo,
         certa.Dica},
    };
    for (const Caso& c : casos) {
        const teste::LeitoresFalsos leitores(
            {.acesso = plataforma::AcessoImagemPura{"abriu", c.leitores, c.recusas}});
        const auto v = agente::verificarImagemPura(leitores);
        EXPECT_EQ(v.OK, c.ok) << c.nome;
        EXPECT_EQ(v.Aviso, c.aviso) << c.nome;
        EXPECT_EQ(v.Detalhe, c.detalhe) << c.nome;
        EXPECT_EQ(v.Solucao, c.solucao) << c.nome;
    }
}

// No reader attached: the test read says so with what to do, at once, without waiting for the deadline.
TEST(VerificacoesDoLeitor, LeituraDeTesteSemLeitor) {
    const auto semLeitor =
        teste::falhaDoLeitor(plataforma::TipoFalha::semLeitor, "nenhum leitor conectado", "plugue o leitor");
    const teste::LeitoresFalsos leitores({.capturas = {nucleo::falha(semLeitor)}});
    const auto v = agente::verificarLeituraTeste(plataforma::Foco::janela, leitores, 30s);
    EXPECT_FALSE(v.OK);
    EXPECT_EQ(v.Detalhe, "nenhum leitor conectado: plugue o leitor");
    EXPECT_EQ(v.Solucao, "plugue o leitor");
}
