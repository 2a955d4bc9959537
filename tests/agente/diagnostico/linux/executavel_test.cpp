// diagnosticar, conectar and configurar through the real executable, with libfprint's virtual imaging
// device as the reader and the Node.js test server as the biometric server.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <future>
#include <iterator>
#include <thread>

#include "../../../apoio/ambiente.hpp"
#include "../../captura/imagem_digital.hpp"
#include "../../captura/linux/dispositivo_virtual.hpp"
#include "agente/comparacao/texto_qualidade.hpp"
#include "agente/config/configuracao.hpp"
#include "agente/posto/agente.hpp"
#include "hub/url.hpp"
#include "motor/motor.hpp"
#include "plataforma/arquivos.hpp"
#include "processo_vestrio.hpp"
#include "servidor_node.hpp"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

const std::string kCabecalho = "Diagnóstico do ConnectorTavrino (1.1.0+d9120fc)\n\n";
const std::string kTudoCerto = "\nTudo certo: o leitor está pronto para uso.\n";

// Expected text of one check: label and name on the first line, detail indented by eight spaces
// below. ok and falha build on it, and falha adds the "Como resolver" line that passing checks
// don't have.
std::string linha(const std::string& rotulo, const std::string& nome, const std::string& detalhe) {
    return rotulo + " " + nome + "\n        " + detalhe + "\n";
}

std::string ok(const std::string& nome, const std::string& detalhe) {
    return linha("[ OK  ]", nome, detalhe);
}

std::string falha(const std::string& nome, const std::string& detalhe, const std::string& solucao) {
    return linha("[FALHA]", nome, detalhe) + "        Como resolver: " + solucao + "\n";
}

// What to do without a reader, as libfprint's readers say it.
const std::string kPlugueOLeitor =
    "plugue o leitor numa porta USB (de preferência direto no PC, sem hub) e confira o item \"Leitor USB e "
    "driver\" do diagnóstico";

// The reader checks as they pass with the virtual device alone on the system.
const std::string kLeitorPronto =
    ok("Leitor livre para o libfprint",
       "o libfprint abre o leitor direto, sem serviço do sistema; nenhum outro programa (nem o fprintd) está "
       "com o leitor aberto") +
    ok("Leitor USB e driver", "Virtual image device for debugging, com o driver virtual_image do libfprint") +
    ok("Leitor visto pelo libfprint", "#1 libfprint virtual_image") +
    ok("Imagem pura do dedo liberada", "o libfprint abre para captura de imagem o leitor #1 virtual_image");

// The station's data in a folder of the test; the virtual reader and the test server, with one valid token.
class ComLeitorEServidor : public ::testing::Test {
  protected:
    // Skipping here keeps the test body from running, but the members below are built before
    // SetUp, so the virtual reader and the test server start even for a skipped test.
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "a imagem pura do dedo só sai para o administrador (root)";
        if (teste::origemDaImagem() == "imagem gerada")
            GTEST_SKIP()
                << "sem VESTRIO_DADOS_COMPARTILHADOS/digitais: a leitura precisa de uma digital real";
    }

    apoio::PastaTemporaria pasta;
    apoio::AmbienteTemporario programData{"ProgramData", plataforma::textoCaminho(pasta.caminho())};
    teste::DispositivoVirtual leitor;
    // Declared before ambiente, which takes its address from it. The token given here is the one
    // the server accepts from the start; the pairing test gets another from the server.
    teste::ServidorNode node{{"--token", "tok-e2e"}};
    // These changes go to the child program, not to the test process. ProgramData is set in the
    // test process instead, so that the test and the program it starts find the same station file.
    teste::MudancasAmbiente ambiente{{"BIOMETRIA_SERVIDOR_URL", node.url()},
                                     {"BIOMETRIA_POSTO_TOKEN", "tok-e2e"}};
};

// conectar takes the address and the token from the station file.
const teste::MudancasAmbiente kSoOArquivo{{"BIOMETRIA_SERVIDOR_URL", std::nullopt},
                                          {"BIOMETRIA_POSTO_TOKEN", std::nullopt}};

// Joins the parts that stay the same in every run with a working reader, in the order the program
// prints them. The caller supplies the configuration and connection results and appends the
// closing line.
std::string relatorioDiagnostico(const std::string& configuracao, const std::string& conexao) {
    return kCabecalho + "\n" +
           ok("Permissão de root (administrador)", "conector rodando como root (administrador)") +
           kLeitorPronto + configuracao + conexao;
}

}  // namespace

TEST_F(ComLeitorEServidor, DiagnosticarTudoCertoComLeituraDeTeste) {
    const auto img = teste::imagemDeDigital();
    // The image must yield a template as well as a quality; otherwise a failed reading would say
    // more about the image than about the program. The quality from avaliarCinza then gives the
    // expected text of the test reading.
    const auto modelo = motor::extrairCinza(img.largura, img.altura, img.pixels, 500);
    const auto avaliada = motor::avaliarCinza(img.largura, img.altura, img.pixels, 500);
    ASSERT_TRUE(avaliada.has_value());
    ASSERT_TRUE(modelo.has_value());

    teste::ProcessoVestrio p({"diagnosticar", "-leitura"}, ambiente);
    // The image is handed over while the program is waiting for a finger. The condition turns
    // false once the program has ended, so an early exit need not cost the full 40 seconds.
    EXPECT_TRUE(leitor.entregar(
        img, [&] { return p.rodando(); }, 40s));
    const auto r = p.esperar();
    EXPECT_EQ(r.codigo, 0) << r.erros;
    // The request for the finger sits between the heading and the results, so the heading is cut
    // from the common report and written again in front of the request.
    EXPECT_EQ(
        r.saida,
        kCabecalho + "\n>>> Encoste um dedo no leitor para a leitura de teste...\n" +
            relatorioDiagnostico(
                ok("Configuração do posto", "servidor " + node.url() + ", token informado"),
                ok("Conexão com o servidor de biometria",
                   "servidor respondeu em " + node.url() + " (o token é conferido ao rodar \"conectar\")"))
                .substr(kCabecalho.size()) +
            ok("Leitura de teste",
               "imagem de 500 dpi, " + agente::textoQualidade(avaliada->qualidade) + " (mínimo 12)") +
            kTudoCerto);
    EXPECT_EQ(r.erros, "");
    // The connection check presented no token and closed normally.
    const auto fechada = node.esperar("fechada");
    ASSERT_FALSE(fechada.empty());
    EXPECT_EQ(fechada.at("papel").as_string(), "nenhum");
    // 1000 is the WebSocket code for a normal close.
    EXPECT_EQ(fechada.at("status").as_int64(), 1000);
    EXPECT_EQ(fechada.at("motivo").as_string(), "diagnostico");
}

TEST_F(ComLeitorEServidor, DiagnosticarComProblemas) {
    std::string fechada;
    {
        // This server lives just long enough to give its address. When the block ends it is gone,
        // and the address points at a local port where nothing listens, which gives the refused
        // connection of the second case.
        teste::ServidorNode outro;
        fechada = outro.url();
    }
    const std::string kConfigurar =
        "rode \"connector-tavrino configurar\" e cole o token do posto criado em Postos de biometria no "
        "Tavrino (ou "
        "defina BIOMETRIA_POSTO_TOKEN)";
    const std::string kConfiguracaoOK =
        ok("Configuração do posto", "servidor " + node.url() + ", token informado");
    const std::string kConexaoOK =
        ok("Conexão com o servidor de biometria",
           "servidor respondeu em " + node.url() + " (o token é conferido ao rodar \"conectar\")");
    const std::string http = "http://127.0.0.1:8080/agente";
    // Both the configuration and the connection check report this same message, so one wrong
    // address counts as two problems in the summary.
    const std::string erroHttp = hub::normalizarURL(http).error().mensagem();
    const std::string kResumo1 =
        "\n1 problema(s) encontrado(s). Resolva na ordem acima e rode o diagnóstico de novo.\n";
    // Each case changes one thing in a working setup and lists the whole expected report. Without
    // a reader, three checks fail and no finger is requested, although -leitura was given. The
    // refused port comes through -url, which wins over the working address in the environment.
    // Without a token the configuration fails but the connection still passes, because that check
    // does not present one.
    const struct {
        const char* nome;
        std::vector<std::string> args;
        teste::MudancasAmbiente mudancas;
        std::string relatorio;
    } casos[] = {
        {"sem leitor",
         {"diagnosticar", "-leitura"},
         {{"FP_VIRTUAL_IMAGE", std::nullopt}},
         kCabecalho + "\n" +
             ok("Permissão de root (administrador)", "conector rodando como root (administrador)") +
             ok("Leitor livre para o libfprint",
                "o libfprint abre o leitor direto, sem serviço do sistema; nenhum outro programa (nem o "
                "fprintd) está com o leitor aberto") +
             falha("Leitor USB e driver", "Nenhum leitor de digital conectado",
                   "plugue o leitor numa porta USB (de preferência direto no PC, sem hub) e rode de novo; se "
                   "ele já está plugado e aparece em \"lsusb\", o libfprint instalado não o conhece: confira "
                   "se o modelo está na lista do libfprint "
                   "(https://fprint.freedesktop.org/supported-devices.html)") +
             falha("Leitor visto pelo libfprint", "o libfprint não enxerga nenhum leitor",
                   "confira o item \"Leitor USB e driver\"; se ele está ok, desplugue e plugue o leitor") +
             falha("Imagem pura do dedo liberada",
                   "nenhum leitor de digital conectado que o libfprint reconheça: " + kPlugueOLeitor,
                   kPlugueOLeitor) +
             kConfiguracaoOK + kConexaoOK +
             "\n3 problema(s) encontrado(s). Resolva na ordem acima e rode o diagnóstico de novo.\n"},
        {"porta recusada",
         {"diagnosticar", "-url", fechada},
         {},
         relatorioDiagnostico(
             ok("Configuração do posto", "servidor " + fechada + ", token informado"),
             falha("Conexão com o servidor de biometria", "não conectou em " + fechada,
                   "o servidor em " + fechada +
                       " não respondeu (porta fechada): confira a URL e a porta; o servidor de "
                       "biometria pode estar fora do ar")) +
             kResumo1},
        {"endereço http",
         {"diagnosticar"},
         {{"BIOMETRIA_SERVIDOR_URL", http}},
         relatorioDiagnostico(
             falha("Configuração do posto", erroHttp, "a URL começa com ws:// ou wss:// (não http://)"),
             falha("Conexão com o servidor de biometria", erroHttp,
                   "corrija a URL em \"connector-tavrino configurar\"")) +
             "\n2 problema(s) encontrado(s). Resolva na ordem acima e rode o diagnóstico de novo.\n"},
        {"sem token",
         {"diagnosticar"},
         {{"BIOMETRIA_POSTO_TOKEN", std::nullopt}},
         relatorioDiagnostico(falha("Configuração do posto", "token do posto não informado", kConfigurar),
                              kConexaoOK) +
             kResumo1},
    };
    for (const auto& c : casos) {
        // Each case starts from a fresh copy of the working environment, so the changes of one do
        // not reach the next. An entry without a value takes the variable away from the program.
        teste::MudancasAmbiente mudancas = ambiente;
        for (const auto& [nome, valor] : c.mudancas)
            mudancas[nome] = valor;
        teste::ProcessoVestrio p(c.args, mudancas);
        const auto r = p.esperar();
        EXPECT_EQ(r.codigo, 1) << c.nome;
        EXPECT_EQ(r.saida, c.relatorio) << c.nome;
        // The report goes to standard output and just this line to the error stream, so a script
        // can tell them apart.
        EXPECT_EQ(r.erros, "ERRO: diagnóstico encontrou problemas\n") << c.nome;
    }
}

TEST_F(ComLeitorEServidor, ConectarAtendeCapturasAteOCtrlC) {
    ASSERT_TRUE(agente::salvarConfigPosto(agente::caminhoConfigPosto(), node.url(""), "tok-e2e").has_value());
    // Kept to compare byte for byte at the end: conectar reads the station file and must leave it
    // as it was.
    const auto arquivoAntes = plataforma::lerArquivo(agente::caminhoConfigPosto());
    const auto img = teste::imagemDeDigital();

    teste::ProcessoVestrio p({"conectar"}, kSoOArquivo);
    // The text after << is evaluated only when the assertion fails, so the wait of zero seconds on
    // the program does not happen in a good run. The capture can be requested only once the
    // session is open.
    ASSERT_FALSE(node.esperar("sessao", 20s).empty()) << p.esperar(0s).erros;
    node.comando("capturar e2e-1");
    // The event is awaited in another thread while this one feeds the reader. The launch policy
    // matters: a deferred task would not start, wait_for would not report it ready, and the
    // condition below would stay true until the time limit.
    auto captura = std::async(std::launch::async, [&] { return node.esperar("captura", 30s); });
    EXPECT_TRUE(leitor.entregar(
        img, [&] { return captura.wait_for(0s) != std::future_status::ready; }, 30s));
    const auto evento = captura.get();
    ASSERT_FALSE(evento.empty());
    EXPECT_EQ(evento.at("pedido_id").as_string(), "e2e-1");
    EXPECT_EQ(evento.at("dpi").to_number<double>(), 500);
    // The event carries the path where the test server stored the PNG it received, so the
    // comparison covers the whole way from reader to server.
    std::ifstream salvo(std::string(evento.at("arquivo").as_string()), std::ios::binary);
    const std::vector<std::uint8_t> png((std::istreambuf_iterator<char>(salvo)),
                                        std::istreambuf_iterator<char>());
    const auto recebida = plataforma::decodificarPNG(png);
    ASSERT_TRUE(recebida.has_value());
    // PNG loses nothing, so the pixels must match exactly.
    EXPECT_TRUE(recebida->pixels == img.pixels);

    // An interrupt is the normal way to end conectar, hence exit code 0.
    p.sinal(SIGINT);
    const auto r = p.esperar(20s);
    EXPECT_EQ(r.codigo, 0) << r.erros;
    // Standard output holds just the reader checks and the closing line; the progress of requests
    // goes to the error stream.
    EXPECT_EQ(r.saida, kLeitorPronto + kTudoCerto);
    // The request shows as it arrives, then as it is answered.
    const auto recebido = r.erros.find("pedido e2e-1: recebido, aguardando o dedo\n");
    EXPECT_NE(recebido, std::string::npos) << r.erros;
    EXPECT_GT(r.erros.find("pedido e2e-1: captura enviada\n"), recebido) << r.erros;
    // Needed besides the comparison above: npos is the largest value of its type, so a missing
    // message would also count as coming later.
    EXPECT_NE(r.erros.find("pedido e2e-1: captura enviada\n"), std::string::npos) << r.erros;
    EXPECT_EQ(r.erros.find("ERRO"), std::string::npos) << r.erros;
    EXPECT_EQ(plataforma::lerArquivo(agente::caminhoConfigPosto()), arquivoAntes);
}

// When the server closes with 4401, conectar ends with exit code 1 and the refusal as its last
// error line. It leaves the token in the station file, unlike the service, which drops it and
// pairs anew.
TEST_F(ComLeitorEServidor, ConectarComTokenRecusado) {
    ASSERT_TRUE(agente::salvarConfigPosto(agente::caminhoConfigPosto(), node.url(""), "tok-e2e").has_value());
    const auto arquivoAntes = plataforma::lerArquivo(agente::caminhoConfigPosto());

    teste::ProcessoVestrio p({"conectar"}, kSoOArquivo);
    // The token is accepted at first, so the close that follows reaches an open session and not a
    // connection still being made.
    ASSERT_FALSE(node.esperar("sessao", 20s).empty()) << p.esperar(0s).erros;
    node.comando("fechar 4401 posto desativado");
    const auto r = p.esperar(20s);
    EXPECT_EQ(r.codigo, 1);
    EXPECT_TRUE(r.erros.ends_with("ERRO: " + agente::errTokenRecusado().mensagem() + "\n")) << r.erros;
    EXPECT_EQ(plataforma::lerArquivo(agente::caminhoConfigPosto()), arquivoAntes);
}

TEST_F(ComLeitorEServidor, ConfigurarNoTerminalNaoMostraOToken) {
    // Each pair is a prompt to wait for and the answer to type. The prompts are compared in full,
    // so a change in their wording also has to be made here.
    const auto r = teste::dialogarNoTerminal(
        {"configurar"}, {},
        {{"Endereço do servidor (mostrado em Postos de biometria no Tavrino): ", node.url()},
         {"Token do posto (copiado ao criar o posto; deixe em branco para vincular por código): ",
          "tok-secreto-123"}});
    EXPECT_EQ(r.codigo, 0) << r.saida;
    EXPECT_NE(r.saida.find(node.url()), std::string::npos) << "o endereço aparece ao ser digitado";
    // Looks for the beginning of the token, so that a partial echo is caught too.
    EXPECT_EQ(r.saida.find("tok-secreto"), std::string::npos) << r.saida;
    EXPECT_NE(r.saida.find("Configuração salva em " + plataforma::textoCaminho(agente::caminhoConfigPosto())),
              std::string::npos)
        << r.saida;
    // The check passes although the server was started with another token, since it tests the
    // connection alone and leaves the token to conectar.
    EXPECT_NE(r.saida.find("[ OK  ] Conexão com o servidor de biometria"), std::string::npos) << r.saida;
    const auto salvo = agente::lerConfigPosto(agente::caminhoConfigPosto());
    ASSERT_TRUE(salvo.has_value());
    EXPECT_EQ(salvo->url, node.url());
    EXPECT_EQ(salvo->token, "tok-secreto-123");
}

// The service role as systemd runs it: pairs with the server its station file names, keeps the token only
// encrypted, answers a capture while its local API shows the station online, pairs anew when the server
// withdraws the token (the address stays), and ends on SIGTERM.
TEST_F(ComLeitorEServidor, ServicoVinculaAtendeERevinculaComAAPILocal) {
    const std::string url = node.url("");
    // An address with an empty token is what sends the service into pairing by code.
    ASSERT_TRUE(agente::salvarConfigPosto(agente::caminhoConfigPosto(), url, "").has_value());
    teste::ProcessoVestrio p({"servico"}, kSoOArquivo);

    const auto codigo = node.esperar("codigo", 20s);
    ASSERT_FALSE(codigo.empty()) << p.esperar(0s).erros;
    const std::string numero(codigo.at("codigo").as_string());
    // The code shown by the local API must be the one the server issued, since that is what a
    // person at the station would copy.
    EXPECT_EQ(teste::esperarSituacao(agente::SituacaoPosto::aguardandoVinculo).Codigo, numero);
    node.comando("parear " + numero);
    const auto pareado = node.esperar("pareado");
    ASSERT_FALSE(pareado.empty());
    const std::string token(pareado.at("token").as_string());
    ASSERT_FALSE(node.esperar("sessao", 20s).empty());
    EXPECT_EQ(teste::esperarSituacao(agente::SituacaoPosto::online).Situacao, agente::SituacaoPosto::online);
    const auto guardado = agente::lerConfigPosto(agente::caminhoConfigPosto());
    ASSERT_TRUE(guardado.has_value());
    EXPECT_EQ(guardado->url, url);
    EXPECT_EQ(guardado->token, token);
    // lerConfigPosto returned the token in the clear just above, while the raw bytes of the file
    // must not contain it. The two checks together show that it is stored encrypted and can be
    // read back.
    EXPECT_EQ(plataforma::lerArquivo(agente::caminhoConfigPosto()).value_or("").find(token),
              std::string::npos)
        << "o token fica só cifrado no arquivo";

    const auto img = teste::imagemDeDigital();
    // Same arrangement as in the conectar test: the event is awaited in a second thread while the
    // reader is fed here.
    node.comando("capturar servico-1");
    auto captura = std::async(std::launch::async, [&] { return node.esperar("captura", 30s); });
    EXPECT_TRUE(leitor.entregar(
        img, [&] { return captura.wait_for(0s) != std::future_status::ready; }, 30s));
    const auto evento = captura.get();
    ASSERT_FALSE(evento.empty());
    EXPECT_EQ(evento.at("pedido_id").as_string(), "servico-1");

    // The same 4401 that ends conectar keeps the service running: it clears the token, keeps the
    // address and asks for a new code in the same process.
    node.comando("fechar 4401 posto desativado");
    ASSERT_FALSE(node.esperar("codigo", 20s).empty()) << "um novo código de vínculo, sem recarga";
    const auto depois = agente::lerConfigPosto(agente::caminhoConfigPosto());
    ASSERT_TRUE(depois.has_value());
    EXPECT_EQ(depois->url, url);
    EXPECT_EQ(depois->token, "");
    const agente::Estado aguardando = teste::esperarSituacao(agente::SituacaoPosto::aguardandoVinculo);
    EXPECT_EQ(aguardando.Situacao, agente::SituacaoPosto::aguardandoVinculo);
    // The one capture made before the token was withdrawn is still counted, so pairing again does
    // not reset the number of readings.
    EXPECT_EQ(aguardando.Leituras, 1);

    p.sinal(SIGTERM);
    const auto r = p.esperar(20s);
    EXPECT_EQ(r.codigo, 0) << r.erros;
    // As a service, the program writes its progress to the log in the data folder, so the messages
    // are looked for there.
    const std::string log = plataforma::lerArquivo(agente::pastaDados() / "conector.log").value_or("");
    for (const char* linha : {"computador vinculado", "pedido servico-1: captura enviada",
                              "posto desativado no Tavrino: vinculando de novo"})
        EXPECT_NE(log.find(linha), std::string::npos) << linha << "\n" << log;
    // The stop message must be the last line: nothing may be logged after it.
    EXPECT_TRUE(log.ends_with(" serviço parado\n")) << log;
}

namespace {

// The service running from a station file the test writes, with the test server, no reader needed.
class ConfigurarComServico : public ::testing::Test {
  protected:
    // Unlike the other fixture, no fingerprint image is required, so these tests need just root.
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "o canal local do serviço fica na pasta de dados do root";
    }

    // configurar -url alone, as an administrator types it while the service runs.
    teste::Resultado configurarSoOEndereco() {
        // No token is given, so the saved one is dropped and the service has to pair by code. The
        // variables are removed from the program's environment, which leaves the option as the
        // source of the address.
        teste::ProcessoVestrio configurar({"configurar", "-url", node.url("")}, kSoOArquivo);
        return configurar.esperar(30s);
    }

    apoio::PastaTemporaria pasta;
    apoio::AmbienteTemporario programData{"ProgramData", plataforma::textoCaminho(pasta.caminho())};
    teste::ServidorNode node{{"--token", "tok-e2e"}};
};

}  // namespace

// A service waiting in "sem_configuracao" (an address it cannot use) pairs by code as soon as configurar
// has saved a good address: no restart.
TEST_F(ConfigurarComServico, ServicoSemConfiguracaoVinculaLogoDepois) {
    ASSERT_TRUE(agente::salvarConfigPosto(agente::caminhoConfigPosto(), "http://sem-uso", "").has_value());
    teste::ProcessoVestrio servico({"servico"}, kSoOArquivo);
    // Waiting for this state first makes sure the service has read the bad address and settled, so
    // that what follows is due to the notice from configurar.
    ASSERT_EQ(teste::esperarSituacao(agente::SituacaoPosto::semConfiguracao).Situacao,
              agente::SituacaoPosto::semConfiguracao)
        << servico.esperar(0s).erros;

    const auto r = configurarSoOEndereco();
    EXPECT_EQ(r.codigo, 0) << r.saida << r.erros;
    EXPECT_NE(r.saida.find("Serviço do conector avisado: ele passa a usar a nova configuração agora.\n"),
              std::string::npos)
        << r.saida;
    // The command ends well only after the server has answered; saving and telling the service are
    // not enough.
    EXPECT_TRUE(
        r.saida.ends_with("Servidor respondeu: configuração concluída. Para conferir o leitor, rode "
                          "\"connector-tavrino diagnosticar\".\n"))
        << r.saida;
    // The same service process asks for the code, with the new address and no restart in between.
    EXPECT_FALSE(node.esperar("codigo", 20s).empty()) << "o serviço vincula por código sem reiniciar";
    EXPECT_EQ(teste::esperarSituacao(agente::SituacaoPosto::aguardandoVinculo).Situacao,
              agente::SituacaoPosto::aguardandoVinculo);

    servico.sinal(SIGTERM);
    EXPECT_EQ(servico.esperar(20s).codigo, 0);
}

// A service stopped because another station took its token (4409) pairs anew once configurar has dropped
// the token.
TEST_F(ConfigurarComServico, ServicoParadoPor4409VinculaLogoDepois) {
    ASSERT_TRUE(agente::salvarConfigPosto(agente::caminhoConfigPosto(), node.url(""), "tok-e2e").has_value());
    teste::ProcessoVestrio servico({"servico"}, kSoOArquivo);
    ASSERT_FALSE(node.esperar("sessao", 20s).empty()) << servico.esperar(0s).erros;
    // 4409 leaves the service alive in the "erro" state. It does not pair by itself as it does
    // after 4401, but waits for a new configuration.
    node.comando("fechar 4409 outro posto");
    ASSERT_EQ(teste::esperarSituacao(agente::SituacaoPosto::erro).Situacao, agente::SituacaoPosto::erro);

    const auto r = configurarSoOEndereco();
    EXPECT_EQ(r.codigo, 0) << r.saida << r.erros;
    EXPECT_FALSE(node.esperar("codigo", 20s).empty()) << "o serviço vincula por código sem reiniciar";
    // The token lost to the other station must be gone from the file, or the service would present
    // it again.
    EXPECT_EQ(agente::lerConfigPosto(agente::caminhoConfigPosto()).value_or(agente::ConfigPosto{}).token, "");

    servico.sinal(SIGTERM);
    EXPECT_EQ(servico.esperar(20s).codigo, 0);
}

// With no service to tell and no server answering, configurar saves, says both, and exits 1.
TEST_F(ConfigurarComServico, SemServicoNemServidorSaiComErro) {
    // The address is a local port where no server is expected, and no service was started, so both
    // the notice and the connection fail in a single run.
    const auto r = [] {
        teste::ProcessoVestrio configurar({"configurar", "-url", "ws://127.0.0.1:9/agente"}, kSoOArquivo);
        return configurar.esperar(30s);
    }();
    EXPECT_EQ(r.codigo, 1) << r.saida << r.erros;
    // The reason in parentheses is left out of the comparison.
    EXPECT_NE(r.saida.find("Serviço do conector não avisado ("), std::string::npos) << r.saida;
    EXPECT_NE(r.saida.find("[FALHA] Conexão com o servidor de biometria\n"), std::string::npos) << r.saida;
    EXPECT_EQ(r.erros,
              "ERRO: o servidor não respondeu; a configuração foi salva: confira o endereço e a rede e rode "
              "\"connector-tavrino configurar\" de novo\n");
    // The address is saved despite exit code 1, as the error message says: the failure concerns
    // the connection, not the saving.
    EXPECT_EQ(agente::lerConfigPosto(agente::caminhoConfigPosto()).value_or(agente::ConfigPosto{}).url,
              "ws://127.0.0.1:9/agente");
}

// diagnosticar -pacote through the program: an unwritable destination is an error line and exit 1.
TEST_F(ConfigurarComServico, PacoteEmPastaInexistenteSaiComErro) {
    // The parent folder is missing on purpose, so the bundle cannot be created there.
    const auto destino = pasta.caminho() / "nao-existe" / "suporte.zip";
    teste::ProcessoVestrio p({"diagnosticar", "-url", "ws://127.0.0.1:9/agente", "-pacote", destino.string()},
                             kSoOArquivo);
    const auto r = p.esperar(60s);
    EXPECT_EQ(r.codigo, 1) << r.saida << r.erros;
    // The diagnosis has problems of its own here, with no token and no server, yet the error line
    // must open with the bundle that could not be written. The reason after the colon is not
    // compared.
    EXPECT_TRUE(r.erros.starts_with("ERRO: não foi possível gravar o pacote de suporte em " +
                                    destino.string() + ": "))
        << r.erros;
    // The program reports the missing folder and must not create it.
    EXPECT_FALSE(fs::exists(destino.parent_path()));
}
