// The biometric service check: its decisions over a scripted service manager, and the real service
// manager (Wine's) with a test service of ours.
#include <windows.h>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <optional>

#include "agente/diagnostico/windows/servico_wbio.hpp"
#include "plataforma/windows/texto_windows.hpp"
#include "servico_de_teste.hpp"

using namespace std::chrono_literals;
using Chamadas = std::vector<std::string>;

namespace {

// The script and the record of one run over the scripted manager.
struct Roteiro {
    // The defaults describe a manager that connects and opens an enabled service, so each row
    // names only what differs. Nothing updates desativado: it stays true even after tornarManual
    // succeeds.
    bool conecta = true, abre = true, desativado = false, reativa = true;
    std::deque<nucleo::Resultado<std::uint32_t>>
        estados{};  // answers of the status queries; the last repeats
    // Both fakes append here, which gives a single timeline that includes the closing of each
    // handle.
    Chamadas chamadas{};
};

// Answers from the shared Roteiro and records every call in it. It holds only a reference, so the
// Roteiro has to outlive it.
class ServicoFalso final : public plataforma::ServicoAberto {
  public:
    explicit ServicoFalso(Roteiro& r) : r_(r) {}
    // Recording the destruction lets a row demand that the service is closed, and closed before
    // the manager, on early exits as well.
    ~ServicoFalso() override { r_.chamadas.push_back("fechar servico"); }
    bool desativado() override {
        r_.chamadas.push_back("desativado");
        return r_.desativado;
    }
    nucleo::Status tornarManual() override {
        r_.chamadas.push_back("tornarManual");
        if (!r_.reativa) return nucleo::falha(nucleo::Erro("Access is denied."));
        return {};
    }
    nucleo::Resultado<std::uint32_t> estado() override {
        r_.chamadas.push_back("estado");
        // The answer is copied before the pop. The queue must not be empty here, so a row that
        // reaches a status query has to supply at least one state.
        auto e = r_.estados.front();
        // Keeping the last answer makes {1} repeat 1 without end, while {1, 2, 4} gives 1, 2, 4
        // and then 4 again.
        if (r_.estados.size() > 1) r_.estados.pop_front();
        return e;
    }
    // Only recorded: a start has no effect on the state, which advances solely through the
    // scripted answers.
    void iniciar() override { r_.chamadas.push_back("iniciar"); }

  private:
    Roteiro& r_;
};

class GerenciadorFalso final : public plataforma::GerenciadorServicos {
  public:
    explicit GerenciadorFalso(Roteiro& r) : r_(r) {}
    ~GerenciadorFalso() override { r_.chamadas.push_back("fechar gerenciador"); }
    nucleo::Resultado<std::unique_ptr<plataforma::ServicoAberto>> abrirServico(
        const std::string& nome, std::uint32_t acesso) override {
        // The access mask is recorded in decimal. 5 is SERVICE_QUERY_CONFIG (1) plus
        // SERVICE_QUERY_STATUS (4); 23 adds SERVICE_CHANGE_CONFIG (2) and SERVICE_START (16). The
        // rows use this to show that a run without elevation asks for read access only.
        r_.chamadas.push_back("abrir " + nome + " " + std::to_string(acesso));
        if (!r_.abre)
            return nucleo::falha(
                nucleo::Erro("The specified service does not exist as an installed service."));
        return std::make_unique<ServicoFalso>(r_);
    }

  private:
    Roteiro& r_;
};

// Runs the check once over the script. The manager's owner is gone by the time this returns, so
// the record already holds the closing calls when the caller reads it.
agente::Verificacao rodar(Roteiro& r, bool elevado) {
    // The first branch names the full Resultado type because both branches of the conditional need
    // a common type.
    nucleo::Resultado<std::unique_ptr<plataforma::GerenciadorServicos>> g =
        r.conecta ? nucleo::Resultado<std::unique_ptr<plataforma::GerenciadorServicos>>(
                        std::make_unique<GerenciadorFalso>(r))
                  : nucleo::falha(nucleo::Erro("Access is denied."));
    // The tiny pause keeps the row that uses up all its waits short.
    return agente::verificarServicoWindows(std::move(g), "WbioSrvc", elevado, 1ms);
}

const std::string kNome = "Serviço de Biometria do Windows";
// Expected for every pass in which the service is not seen running, including a start that had no
// effect and a state that could not be read.
const std::string kParado = "WbioSrvc parado (o Windows inicia sozinho ao usar o leitor)";

}  // namespace

// One scripted run: the manager's answers, whether the check runs elevated, what it reports, and the
// calls it makes (all of them in order, or only how many status queries and starts).
struct CasoServico {
    const char* nome;
    Roteiro roteiro;
    bool elevado;
    bool ok;
    std::string detalhe;
    // Here and in the optional fields below, an unset value leaves that aspect unchecked.
    std::optional<std::string> solucao = {};
    std::optional<bool> aviso = {};
    // An empty list is not the same as an unset one: it demands that no call was made at all.
    std::optional<Chamadas> chamadas = {};
    std::optional<std::ptrdiff_t> estados = {};
    std::optional<std::ptrdiff_t> inicios = {};
};

// An error in place of a state, to tell "cannot be read" apart from "stopped": both give the same
// report, but only the stopped service is started.
const nucleo::Resultado<std::uint32_t> estadoIlegivel = nucleo::falha(nucleo::Erro("Access is denied."));

// The states are Windows' own: 1 stopped, 2 start pending, 4 running. With {1, 2, 4} the first
// query finds it stopped, one start follows, and polling ends at 4 after three queries. With {1}
// the first query and twenty polls make 21, with a single start. The disabled setting is tested
// before any state is read, and without elevation it ends the check with nothing changed.
TEST(VerificarServicoWindows, DecisoesSobreOGerenciador) {
    const CasoServico casos[] = {
        {.nome = "sem gerenciador",
         .roteiro = {.conecta = false},
         .elevado = true,
         .ok = false,
         .detalhe = "não foi possível consultar os serviços: Access is denied.",
         .solucao = "rode como Administrador",
         .chamadas = Chamadas{}},
        {.nome = "serviço inexistente",
         .roteiro = {.abre = false},
         .elevado = false,
         .ok = false,
         .detalhe = "serviço WbioSrvc não encontrado: The specified service does not exist as an installed "
                    "service.",
         .solucao = "a biometria do Windows não está disponível nesta edição; em Windows Server, adicione o "
                    "recurso \"Windows Biometric Framework\"",
         .chamadas = Chamadas{"abrir WbioSrvc 5", "fechar gerenciador"}},
        {.nome = "desativado, sem administrador: nada muda",
         .roteiro = {.desativado = true, .estados = {std::uint32_t{1}}},
         .elevado = false,
         .ok = false,
         .detalhe = "serviço WbioSrvc está DESATIVADO",
         .solucao = "rode o conector como Administrador (ele reativa o serviço) ou, em services.msc, mude "
                    "\"Serviço de Biometria do Windows\" para Manual",
         .chamadas = Chamadas{"abrir WbioSrvc 5", "desativado", "fechar servico", "fechar gerenciador"}},
        {.nome = "desativado, que não reativa",
         .roteiro = {.desativado = true, .reativa = false},
         .elevado = true,
         .ok = false,
         .detalhe = "serviço WbioSrvc desativado e não foi possível reativar: Access is denied.",
         .solucao = "em services.msc, mude \"Serviço de Biometria do Windows\" para Manual",
         .chamadas = Chamadas{"abrir WbioSrvc 23", "desativado", "tornarManual", "fechar servico",
                              "fechar gerenciador"}},
        {.nome = "desativado, com administrador: reativa e inicia",
         .roteiro = {.desativado = true, .estados = {std::uint32_t{1}, std::uint32_t{2}, std::uint32_t{4}}},
         .elevado = true,
         .ok = true,
         .detalhe = "WbioSrvc em execução",
         .aviso = false,
         .chamadas = Chamadas{"abrir WbioSrvc 23", "desativado", "tornarManual", "estado", "iniciar",
                              "estado", "estado", "fechar servico", "fechar gerenciador"}},
        {.nome = "parado, sem administrador: passa sem iniciar",
         .roteiro = {.estados = {std::uint32_t{1}}},
         .elevado = false,
         .ok = true,
         .detalhe = kParado,
         .chamadas =
             Chamadas{"abrir WbioSrvc 5", "desativado", "estado", "fechar servico", "fechar gerenciador"}},
        {.nome = "que não inicia: espera vinte vezes",
         .roteiro = {.estados = {std::uint32_t{1}}},
         .elevado = true,
         .ok = true,
         .detalhe = kParado,
         .estados = 21,
         .inicios = 1},
        {.nome = "estado ilegível: não tenta iniciar",
         .roteiro = {.estados = {estadoIlegivel}},
         .elevado = true,
         .ok = true,
         .detalhe = kParado,
         .inicios = 0},
        {.nome = "em execução",
         .roteiro = {.estados = {std::uint32_t{4}}},
         .elevado = true,
         .ok = true,
         .detalhe = "WbioSrvc em execução",
         .inicios = 0},
    };
    for (const CasoServico& c : casos) {
        // A copy, because the run consumes the states and fills the record while the table is
        // const.
        Roteiro r = c.roteiro;
        const auto v = rodar(r, c.elevado);
        EXPECT_EQ(v.Nome, kNome) << c.nome;
        EXPECT_EQ(v.OK, c.ok) << c.nome;
        EXPECT_EQ(v.Detalhe, c.detalhe) << c.nome;
        if (c.solucao) {
            EXPECT_EQ(v.Solucao, *c.solucao) << c.nome;
        }
        if (c.aviso) {
            EXPECT_EQ(v.Aviso, *c.aviso) << c.nome;
        }
        if (c.chamadas) {
            EXPECT_EQ(r.chamadas, *c.chamadas) << c.nome;
        }
        if (c.estados) {
            // std::count returns a signed difference type, which is why the expected counts are
            // std::ptrdiff_t.
            EXPECT_EQ(std::count(r.chamadas.begin(), r.chamadas.end(), "estado"), *c.estados) << c.nome;
        }
        if (c.inicios) {
            EXPECT_EQ(std::count(r.chamadas.begin(), r.chamadas.end(), "iniciar"), *c.inicios) << c.nome;
        }
    }
}

// The expected text is built from the Windows error code, so the test does not depend on the
// language of the system's messages.
TEST(VerificarServicoWindowsReal, ServicoInexistente) {
    const auto v = agente::verificarServicoWindows(plataforma::conectarGerenciadorServicos(),
                                                   "VestrioNaoExiste", true, 10ms);
    EXPECT_FALSE(v.OK);
    EXPECT_EQ(v.Detalhe, "serviço VestrioNaoExiste não encontrado: " +
                             plataforma::textoErroWindows(ERROR_SERVICE_DOES_NOT_EXIST));
}

// Elevation is an argument, not something the check finds out here. This process has enough rights
// to create services, so an unchanged start type shows that the check held back because of the
// flag.
TEST(VerificarServicoWindowsReal, DesativadoSemAdministrador) {
    teste::ServicoDeTeste s(L"VestrioTesteBioDesativado", SERVICE_DISABLED);
    ASSERT_TRUE(s.criado());
    const auto v =
        agente::verificarServicoWindows(plataforma::conectarGerenciadorServicos(), s.nome(), false, 10ms);
    EXPECT_FALSE(v.OK);
    EXPECT_EQ(v.Detalhe, "serviço " + s.nome() + " está DESATIVADO");
    // Read through the fixture's own handle, independently of the one the check opened.
    EXPECT_EQ(s.tipoInicio(), static_cast<DWORD>(SERVICE_DISABLED));
    EXPECT_EQ(s.estado(), static_cast<DWORD>(SERVICE_STOPPED));
}

// A stopped service passes without elevation, and the last expectation confirms that no start was
// attempted behind that answer.
TEST(VerificarServicoWindowsReal, ParadoSemAdministrador) {
    teste::ServicoDeTeste s(L"VestrioTesteBioParado", SERVICE_DEMAND_START);
    ASSERT_TRUE(s.criado());
    const auto v =
        agente::verificarServicoWindows(plataforma::conectarGerenciadorServicos(), s.nome(), false, 10ms);
    EXPECT_TRUE(v.OK);
    EXPECT_EQ(v.Detalhe, s.nome() + " parado (o Windows inicia sozinho ao usar o leitor)");
    EXPECT_EQ(s.estado(), static_cast<DWORD>(SERVICE_STOPPED));
}

// The pause is longer here because a real process has to start: twenty waits of 250 ms allow about
// five seconds.
TEST(VerificarServicoWindowsReal, DesativadoComAdministradorFicaManualEmExecucao) {
    teste::ServicoDeTeste s(L"VestrioTesteBioReativado", SERVICE_DISABLED);
    ASSERT_TRUE(s.criado());
    const auto v =
        agente::verificarServicoWindows(plataforma::conectarGerenciadorServicos(), s.nome(), true, 250ms);
    EXPECT_TRUE(v.OK);
    EXPECT_EQ(v.Detalhe, s.nome() + " em execução");
    // Reactivation sets the service to manual, not automatic, and the change outlasts the check.
    EXPECT_EQ(s.tipoInicio(), static_cast<DWORD>(SERVICE_DEMAND_START));
    EXPECT_EQ(s.estado(), static_cast<DWORD>(SERVICE_RUNNING));
}
