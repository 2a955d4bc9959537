// The readers through a process of their own, against a stand-in readers' process that misbehaves as
// drivers do (filho_falso.cpp) and against the real executable without its module.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <thread>

#include "plataforma/linux/leitores_isolados.hpp"

using namespace std::chrono_literals;
using plataforma::TipoFalha;

namespace {

const std::string kDica =
    "atualize o libfprint (sudo apt install --only-upgrade libfprint-2-2) e desplugue e plugue o leitor";

// This process's children alive now, from every thread's list.
std::set<std::string> filhosVivos() {
    std::set<std::string> r;
    // The kernel lists children under the thread that created them; reading the main thread's list
    // alone would miss a child started by another thread.
    for (const auto& tarefa : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream f(tarefa.path() / "children");
        for (std::string pid; f >> pid;)
            r.insert(pid);
    }
    return r;
}

// Children of this process that a case started; none is alive before one starts.
class LeitoresIsoladosTeste : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure here skips the case's body, so a child left over from before cannot be
        // counted as this case's own.
        ASSERT_TRUE(filhosVivos().empty());
        modo("normal");
    }
    void TearDown() override { ::unsetenv("FILHO_FALSO_MODO"); }

    // Changes this process's environment only. A child already running keeps the copy it received
    // at its start, so a new mode takes effect with the next child.
    static void modo(const char* m) { ::setenv("FILHO_FALSO_MODO", m, 1); }

    static std::unique_ptr<plataforma::Leitores> leitores(plataforma::OpcoesLeitoresIsolados o = {
                                                              .executavel = FILHO_FALSO}) {
        return plataforma::leitoresIsolados(o);
    }

    // The serial number of the stand-in's reader: the id of the process that answered.
    static std::string quemResponde(const plataforma::Leitores& l) {
        // Gives an empty string when listing fails or does not return exactly one reader, so
        // callers that depend on the id check for empty first.
        auto lista = l.listar();
        EXPECT_TRUE(lista.has_value()) << lista.error().mensagem();
        return lista && lista->size() == 1 ? (*lista)[0].Serie : "";
    }

    // `como` is only the beginning of what stands in the parentheses, so further detail may follow
    // it. For "trava" the text looked for is " parou ao listar os leitores (não respondeu a
    // tempo".
    static void conferirDriverParou(const nucleo::Erro& erro, const std::string& momento,
                                    const std::string& como) {
        const auto* f = erro.procurar<plataforma::FalhaLeitor>();
        ASSERT_NE(f, nullptr) << erro.mensagem();
        EXPECT_EQ(f->Tipo, TipoFalha::driverParou);
        EXPECT_EQ(f->Dica, kDica);
        const std::string& m = erro.mensagem();
        EXPECT_TRUE(m.starts_with("o driver do leitor")) << m;
        EXPECT_NE(m.find(" parou " + momento + " (" + como), std::string::npos) << m;
        EXPECT_TRUE(m.ends_with("): " + kDica)) << m;
    }
};

TEST_F(LeitoresIsoladosTeste, UmFilhoServeAsChamadasSeguidasERecomecarTrocaDeFilho) {
    auto l = leitores();
    const std::string primeiro = quemResponde(*l);
    ASSERT_FALSE(primeiro.empty());
    EXPECT_EQ(quemResponde(*l), primeiro);
    // Exactly one child after two listings: the second call neither started another process nor
    // replaced the first.
    EXPECT_EQ(filhosVivos(), std::set<std::string>{primeiro});

    auto amostra = l->capturar(nucleo::Contexto::fundo(), plataforma::Foco::servico);
    ASSERT_TRUE(amostra.has_value()) << amostra.error().mensagem();
    EXPECT_EQ(amostra->Imagem.pixels, (std::vector<std::uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(amostra->DPI, 500);

    l->recomecar();
    const std::string segundo = quemResponde(*l);
    EXPECT_NE(segundo, primeiro);
    // The old child must be gone as well as replaced, otherwise the set would hold two ids.
    EXPECT_EQ(filhosVivos(), std::set<std::string>{segundo});
}

// A driver that aborts, hangs or answers nonsense costs that call: the child is gone, the error names
// what happened and what to do, and the next call starts a fresh child.
TEST_F(LeitoresIsoladosTeste, FilhoQueFalhaCustaUmaChamadaSo) {
    struct Caso {
        const char* modo;
        std::string como;
    } casos[] = {
        {"aborta", "o processo do driver terminou com sinal SIGABRT"},
        {"trava", "não respondeu a tempo"},
        {"lixo", "resposta fora do protocolo: lista de leitores: "},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.modo);
        // Only "trava" runs into the 500 ms; "aborta" ends by the child's death and "lixo" by an
        // answer that announces 2147483647 readers.
        auto l = leitores({.executavel = FILHO_FALSO, .resposta = 500ms});
        // Set after the object is built and before its first call, which works because the child
        // starts with the call and not with the object.
        modo(c.modo);
        auto lista = l->listar();
        ASSERT_FALSE(lista.has_value());
        conferirDriverParou(lista.error(), "ao listar os leitores", c.como);
        // Checked at once, without polling: the failed call must not return before its child is
        // gone.
        EXPECT_TRUE(filhosVivos().empty());

        // The same object is used again without recomecar, so the recovery has to come from the
        // next call itself.
        modo("normal");
        EXPECT_FALSE(quemResponde(*l).empty());
    }
}

TEST_F(LeitoresIsoladosTeste, LeituraCanceladaTerminaNoFilhoQueContinuaServindo) {
    modo("espera");
    auto l = leitores();
    // "espera" changes captures only, so this listing answers normally and gives the id to compare
    // with after the cancellation.
    const std::string filho = quemResponde(*l);
    auto [ctx, cancelar] = nucleo::Contexto::comCancelamento(nucleo::Contexto::fundo());
    // The capture blocks, so it runs on its own thread. The lambda's references stay valid:
    // `captura` is destroyed before `l` and `ctx`, and the future of std::async waits for its
    // task.
    auto captura =
        std::async(std::launch::async, [&] { return l->capturar(ctx, plataforma::Foco::servico); });
    // A capture still pending after 300 ms shows that the later result comes from cancelar and not
    // from the capture ending by itself.
    EXPECT_EQ(captura.wait_for(300ms), std::future_status::timeout);
    cancelar();
    auto r = captura.get();
    ASSERT_FALSE(r.has_value());
    const auto* f = r.error().procurar<plataforma::FalhaLeitor>();
    ASSERT_NE(f, nullptr) << r.error().mensagem();
    EXPECT_EQ(f->Tipo, TipoFalha::cancelada);
    EXPECT_EQ(quemResponde(*l), filho);
}

TEST_F(LeitoresIsoladosTeste, LeituraQueNaoAtendeOCancelamentoEncerraOFilho) {
    modo("surdo");
    // Two waits add up: the context expires after 200 ms, then the child gets another 300 ms to
    // obey, so the error is due after about half a second.
    auto l = leitores({.executavel = FILHO_FALSO, .aposCancelar = 300ms});
    auto [ctx, cancelar] = nucleo::Contexto::comPrazo(nucleo::Contexto::fundo(), 200ms);
    auto r = l->capturar(ctx, plataforma::Foco::servico);
    ASSERT_FALSE(r.has_value());
    conferirDriverParou(r.error(), "durante a leitura", "não respondeu a tempo");
    EXPECT_TRUE(filhosVivos().empty());
}

TEST_F(LeitoresIsoladosTeste, FilhoOciosoTermina) {
    auto l = leitores({.executavel = FILHO_FALSO, .ocioso = 100ms});
    ASSERT_FALSE(quemResponde(*l).empty());
    // The idle child ends on its own time, with no call to wait on, so this polls for up to 100 ×
    // 50 ms, or 5 seconds.
    for (int i = 0; i < 100 && !filhosVivos().empty(); ++i)
        std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(filhosVivos().empty());
}

TEST_F(LeitoresIsoladosTeste, ModuloDeOutraVersaoOuAusenteDizParaReinstalar) {
    modo("versao");
    auto l = leitores();
    auto lista = l->listar();
    ASSERT_FALSE(lista.has_value());
    EXPECT_TRUE(lista.error().mensagem().starts_with("o módulo dos leitores é de outra versão do Vestrio"))
        << lista.error().mensagem();

    // The real executable alone in a folder: its module is nowhere to be found.
    const auto pasta = std::filesystem::temp_directory_path() / ("sem_modulo_" + std::to_string(::getpid()));
    std::filesystem::create_directories(pasta / "bin");
    std::filesystem::copy_file(VESTRIO_EXECUTAVEL, pasta / "bin" / "vestrio");
    auto sozinho = plataforma::leitoresIsolados({.executavel = pasta / "bin" / "vestrio"});
    auto r = sozinho->listar();
    // Removed before the assertions, because a fatal one would leave the function and the folder
    // behind.
    std::filesystem::remove_all(pasta);
    ASSERT_FALSE(r.has_value());
    const auto* f = r.error().procurar<plataforma::FalhaLeitor>();
    ASSERT_NE(f, nullptr) << r.error().mensagem();
    EXPECT_EQ(f->Tipo, TipoFalha::bibliotecaAusente);
    EXPECT_EQ(r.error().mensagem(), "o módulo dos leitores do Vestrio (vestrio-fprint.so) não está em " +
                                        (pasta / "bin").string() + " nem em " +
                                        (pasta / "lib" / "vestrio").string() + "; reinstale o Vestrio");
}

}  // namespace
