// diagnosticar through the real Vestrio.exe under Wine: the test winbio.dll as the readers, a WbioSrvc of
// ours in the service manager, the stand-in for powershell.exe in the system folder and a loopback server.
#include <gtest/gtest.h>

#include <future>

#include "../../../apoio/ambiente.hpp"
#include "../../captura/imagem_digital.hpp"
#include "../../captura/leitor_de_teste.hpp"
#include "agente/comparacao/texto_qualidade.hpp"
#include "motor/motor.hpp"
#include "plataforma/arquivos.hpp"
#include "servico_de_teste.hpp"
#include "servidor_ws.hpp"

using namespace std::chrono_literals;

namespace {

// Builds one expected report entry: label and name on the first line, the detail indented by eight
// spaces on the next. The label is a parameter because one entry of this run is a warning.
std::string ok(const std::string& rotulo, const std::string& nome, const std::string& detalhe) {
    return rotulo + " " + nome + "\n        " + detalhe + "\n";
}

}  // namespace

TEST(DiagnosticarNoWindows, RelatorioCompletoComLeituraDeTeste) {
    if (teste::origemDaImagem() == "imagem gerada")
        GTEST_SKIP() << "sem VESTRIO_DADOS_COMPARTILHADOS/digitais: a leitura precisa de uma digital real";
    const auto img = teste::imagemDeDigital();
    // The expected quality is computed here from the same image and at the same 500 dpi, so the
    // report can be compared whole whichever fingerprint the shared data supplies. The template
    // itself is not compared; it only has to be extractable.
    const auto modelo = motor::extrairCinza(img.largura, img.altura, img.pixels, 500);
    const auto avaliada = motor::avaliarCinza(img.largura, img.altura, img.pixels, 500);
    ASSERT_TRUE(avaliada.has_value());
    ASSERT_TRUE(modelo.has_value());

    teste::LeitorDeTeste leitor;  // two units
    // Created on demand and left stopped, so that the program has to start it. Creation fails if
    // the name is already taken.
    teste::ServicoDeTeste wbio(L"WbioSrvc", SERVICE_DEMAND_START);
    ASSERT_TRUE(wbio.criado()) << "o prefixo do Wine já tem um WbioSrvc?";
    teste::ServidorWS servidor([](teste::SessaoServidor& s) { s.ler(); });
    apoio::PastaTemporaria pasta;
    // The environment is prepared before the program is launched, and these objects outlive the
    // run.
    apoio::AmbienteTemporario programData{"ProgramData", plataforma::textoCaminho(pasta.caminho())};
    apoio::AmbienteTemporario url{"BIOMETRIA_SERVIDOR_URL", servidor.url()};
    apoio::AmbienteTemporario token{"BIOMETRIA_POSTO_TOKEN", "tok-wine"};
    // The mouse comes first and must not appear in the report, which names only the fingerprint
    // reader.
    apoio::AmbienteTemporario dispositivos{
        "VESTRIO_PNP_SAIDA",
        R"([{"DeviceID":"USB\\VID_046D&PID_C077\\5&1","Name":"Mouse USB","PNPClass":"Mouse","ConfigManagerErrorCode":0},)"
        R"({"DeviceID":"USB\\VID_1162&PID_2200\\5&2F","Name":"SecuGen Hamster Pro 20","PNPClass":"Biometric",)"
        R"("ConfigManagerErrorCode":0}])"};

    // The program waits for a finger in the middle of its run, so it runs on another thread while
    // this one delivers the image. The captured references stay valid because the future is
    // declared after what they refer to, and its destructor waits for the task.
    auto execucao = std::async(std::launch::async, [&] {
        return teste::executarVestrio({"diagnosticar", "-leitura"}, leitor.pasta());
    });
    // The zero wait asks whether the program is still running without blocking, so the delivery
    // can tell when nobody is left to receive the image.
    EXPECT_TRUE(leitor.entregar(img, 1, [&] { return execucao.wait_for(0s) != std::future_status::ready; }));
    const auto r = execucao.get();
    // The two readers produce a warning, and the exit code is still 0.
    EXPECT_EQ(r.codigo, 0) << r.erros;
    // Comparing the whole text fixes the order of the entries as well as their wording. The server
    // address is inserted at run time because the loopback server supplies it.
    EXPECT_EQ(
        r.saida,
        "Diagnóstico do ConnectorTavrino (1.1.0+d9120fc)\n\n"
        "\n>>> Encoste um dedo no leitor para a leitura de teste...\n\n" +
            ok("[ OK  ]", "Permissão de Administrador", "conector rodando como Administrador") +
            ok("[ OK  ]", "Serviço de Biometria do Windows", "WbioSrvc em execução") +
            ok("[ OK  ]", "Leitor USB e driver", "SecuGen Hamster Pro 20 com driver WBF") +
            ok("[AVISO]", "Leitor visto pelo Windows Biometric Framework",
               "#1 Vestrio Testes Leitor 1; #2 Vestrio Testes Leitor 2 — mais de um leitor: a leitura vale "
               "para o primeiro dedo encostado em qualquer um") +
            ok("[ OK  ]", "Imagem pura do dedo liberada", "sessão de captura crua aberta") +
            ok("[ OK  ]", "Configuração do posto", "servidor " + servidor.url() + ", token informado") +
            ok("[ OK  ]", "Conexão com o servidor de biometria",
               "servidor respondeu em " + servidor.url() + " (o token é conferido ao rodar \"conectar\")") +
            ok("[ OK  ]", "Leitura de teste",
               "imagem de 500 dpi, " + agente::textoQualidade(avaliada->qualidade) + " (mínimo 12)") +
            "\nTudo certo: o leitor está pronto para uso.\n");
    // Checked while wbio is in scope, since its destructor stops and deletes the service.
    EXPECT_EQ(wbio.estado(), static_cast<DWORD>(SERVICE_RUNNING)) << "o diagnóstico inicia o serviço parado";
}
