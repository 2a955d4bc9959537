#include "plataforma/leitores.hpp"

#include <sys/eventfd.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

#include "nucleo/formatacao.hpp"
#include "plataforma/linux/filho_leitores/canal.hpp"
#include "plataforma/linux/filho_leitores/textos.hpp"
#include "plataforma/linux/leitores_isolados.hpp"
#include "plataforma/linux/processo_filho.hpp"
#include "plataforma/linux/usb.hpp"

namespace plataforma {
namespace {

using Relogio = std::chrono::steady_clock;
using filho::Quadro;
using filho::TipoQuadro;

constexpr std::chrono::milliseconds kFolgaParaTerminar{1000};
const char* const kDicaDriverParou =
    "atualize o libfprint (sudo apt install --only-upgrade libfprint-2-2) e desplugue e plugue o leitor";

// The readers plugged in that libfprint claims, named from sysfs alone (libfprint is not loaded here):
// "<product> (<driver>)", separated by commas; empty when there is none.
std::string leitoresNaUSB() {
    const TabelaLibfprint tabela = tabelaLibfprintInstalada();
    std::string nomes;
    for (const DispositivoUSB& d : listarDispositivosUSB("/sys/bus/usb/devices", "/dev", tabela)) {
        const auto id = idUSBDaInstancia(d.pnp.ID);
        const std::string driver = id ? tabela.driverDe(id->first, id->second) : "";
        if (driver.empty()) continue;
        const std::string nome =
            d.pnp.Nome.empty() ? nucleo::formatar("USB %04x:%04x", id->first, id->second) : d.pnp.Nome;
        nomes += (nomes.empty() ? "" : ", ") + nome + " (" + driver + ")";
    }
    return nomes;
}

// A readers' process and the conversation with it. The channel closes first, so that the child sees
// the end of its socket and ends by itself before it is killed.
struct Filho {
    Filho(ProcessoFilho p, Descritor socket) : processo(std::move(p)), canal(std::move(socket)) {}
    ProcessoFilho processo;
    filho::Canal canal;
};

// A child lent to one call, and the generation of children it belongs to.
struct Emprestimo {
    std::unique_ptr<Filho> filho;
    std::uint64_t geracao = 0;
};

class LeitoresIsolados : public Leitores {
  public:
    explicit LeitoresIsolados(OpcoesLeitoresIsolados opcoes)
        : o_(std::move(opcoes)), zelador_([this](std::stop_token fim) { zelar(fim); }) {}

    nucleo::Resultado<std::vector<Leitor>> listar() const override {
        return trocar({TipoQuadro::listar, {}}, TipoQuadro::lista, filho::lerLista, "ao listar os leitores");
    }

    nucleo::Resultado<AcessoImagemPura> acessoImagemPura() const override {
        return trocar({TipoQuadro::acessoImagemPura, {}}, TipoQuadro::acesso, filho::lerAcesso,
                      "ao abrir os leitores");
    }

    // Waits for the answer as long as the caller's context runs; once it ends, the child is asked to
    // cancel and has `aposCancelar` to answer.
    nucleo::Resultado<Amostra> capturar(const nucleo::Contexto& ctx, Foco foco) const override {
        static constexpr const char* kMomento = "durante a leitura";
        auto e = pegar();
        if (!e) return nucleo::falha(e.error());
        filho::Canal& canal = e->filho->canal;
        const Descritor aviso(::eventfd(0, EFD_CLOEXEC));
        const nucleo::Inscricao vigia = ctx.aoCancelar([fd = aviso.fd()] {
            const std::uint64_t um = 1;
            [[maybe_unused]] const ssize_t n = ::write(fd, &um, sizeof um);
        });
        if (auto enviado = canal.enviar({TipoQuadro::capturar, filho::corpoFoco(foco)}); !enviado)
            return nucleo::falha(falhaDoFilho(std::move(*e), kMomento, enviado.error()));
        Relogio::time_point ate = Relogio::time_point::max();
        int vigiado = aviso.fd();
        for (;;) {
            auto q = canal.receber(ate, vigiado);
            if (!q) return nucleo::falha(falhaDoFilho(std::move(*e), kMomento, q.error()));
            if (*q)
                return concluir(std::move(*e), std::move(**q), TipoQuadro::amostra, filho::lerAmostra,
                                kMomento);
            vigiado = -1;
            ate = Relogio::now() + o_.aposCancelar;
            if (auto enviado = canal.enviar({TipoQuadro::cancelar, {}}); !enviado)
                return nucleo::falha(falhaDoFilho(std::move(*e), kMomento, enviado.error()));
        }
    }

    const TextosLeitores& textos() const override { return filho::textosDoLibfprint(); }

    void recomecar() const override {
        std::vector<Ocioso> soltos;
        {
            const std::lock_guard trava(m_);
            ++geracao_;
            soltos.swap(ociosos_);
        }
        mudou_.notify_all();
    }

  private:
    struct Ocioso {
        std::unique_ptr<Filho> filho;
        Relogio::time_point desde;
    };

    // An idle child, the most recently used; else a new one, once it says it is ready.
    nucleo::Resultado<Emprestimo> pegar() const {
        std::uint64_t geracao = 0;
        {
            const std::lock_guard trava(m_);
            geracao = geracao_;
            if (!ociosos_.empty()) {
                Emprestimo e{std::move(ociosos_.back().filho), geracao};
                ociosos_.pop_back();
                return e;
            }
        }
        auto iniciado = ProcessoFilho::iniciar(o_.executavel, {kPapelDosLeitores});
        if (!iniciado)
            return nucleo::falha(nucleo::erroF(
                "o processo dos leitores não pôde ser iniciado (%v); reinstale o Vestrio", iniciado.error()));
        Emprestimo e{std::make_unique<Filho>(std::move(iniciado->first), std::move(iniciado->second)),
                     geracao};
        auto q = e.filho->canal.receber(Relogio::now() + o_.inicio);
        if (!q) return nucleo::falha(falhaDoFilho(std::move(e), "ao iniciar", q.error()));
        if ((*q)->tipo == TipoQuadro::falha) {
            auto erro = filho::lerFalha((*q)->corpo);
            return nucleo::falha(erro ? *erro : falhaDoFilho(std::move(e), "ao iniciar", erro.error()));
        }
        auto versao = (*q)->tipo == TipoQuadro::pronto
                          ? filho::lerVersao((*q)->corpo)
                          : nucleo::Resultado<std::uint32_t>(
                                nucleo::falha(nucleo::Erro("resposta fora do protocolo: não disse pronto")));
        if (!versao) return nucleo::falha(falhaDoFilho(std::move(e), "ao iniciar", versao.error()));
        if (*versao != filho::kVersaoProtocolo)
            return nucleo::falha(nucleo::Erro::comCarga(
                nucleo::formatar(
                    "o módulo dos leitores é de outra versão do Vestrio (protocolo %d; este executável "
                    "fala o %d): reinstale o Vestrio",
                    *versao, filho::kVersaoProtocolo),
                FalhaLeitor{TipoFalha::bibliotecaAusente, "reinstale o Vestrio", "processo dos leitores",
                            0}));
        return e;
    }

    // Back to the idle ones, unless the children were let go of meanwhile.
    void devolver(Emprestimo e) const {
        {
            const std::lock_guard trava(m_);
            if (e.geracao != geracao_) return;
            ociosos_.push_back({std::move(e.filho), Relogio::now()});
        }
        mudou_.notify_all();
    }

    // One request and its answer, within `resposta`.
    template <class T>
    nucleo::Resultado<T> trocar(Quadro pedido, TipoQuadro esperado,
                                nucleo::Resultado<T> (*ler)(std::span<const std::uint8_t>),
                                const char* momento) const {
        auto e = pegar();
        if (!e) return nucleo::falha(e.error());
        if (auto enviado = e->filho->canal.enviar(pedido); !enviado)
            return nucleo::falha(falhaDoFilho(std::move(*e), momento, enviado.error()));
        auto q = e->filho->canal.receber(Relogio::now() + o_.resposta);
        if (!q) return nucleo::falha(falhaDoFilho(std::move(*e), momento, q.error()));
        return concluir(std::move(*e), std::move(**q), esperado, ler, momento);
    }

    // The child's answer: a reader's failure or the value asked for (and the child goes back to the idle
    // ones), or anything else, which ends the child.
    template <class T>
    nucleo::Resultado<T> concluir(Emprestimo e, Quadro q, TipoQuadro esperado,
                                  nucleo::Resultado<T> (*ler)(std::span<const std::uint8_t>),
                                  const char* momento) const {
        if (q.tipo == TipoQuadro::falha) {
            auto erro = filho::lerFalha(q.corpo);
            if (!erro) return nucleo::falha(falhaDoFilho(std::move(e), momento, erro.error()));
            devolver(std::move(e));
            return nucleo::falha(*erro);
        }
        auto valor = q.tipo == esperado
                         ? ler(q.corpo)
                         : nucleo::Resultado<T>(nucleo::falha(nucleo::erroF(
                               "resposta fora do protocolo: quadro do tipo %d", static_cast<int>(q.tipo))));
        if (!valor) return nucleo::falha(falhaDoFilho(std::move(e), momento, valor.error()));
        devolver(std::move(e));
        return valor;
    }

    // Ends a child that stopped answering as it should, and says so naming the readers plugged in.
    nucleo::Erro falhaDoFilho(Emprestimo e, const char* momento, const nucleo::Erro& porque) const {
        const filho::FimDoCanal* fim = porque.procurar<filho::FimDoCanal>();
        std::string como;
        if (fim != nullptr && *fim == filho::FimDoCanal::fechado)
            como = "o processo do driver terminou com " + e.filho->processo.encerrar(kFolgaParaTerminar);
        else {
            (void)e.filho->processo.encerrar();
            como = fim != nullptr && *fim == filho::FimDoCanal::prazo ? "não respondeu a tempo"
                                                                      : porque.mensagem();
        }
        const std::string leitores = leitoresNaUSB();
        return nucleo::Erro::comCarga(
            nucleo::formatar("o driver do leitor%s parou %s (%s): %s", leitores.empty() ? "" : " " + leitores,
                             momento, como, kDicaDriverParou),
            FalhaLeitor{TipoFalha::driverParou, kDicaDriverParou, "processo dos leitores", 0});
    }

    // Ends the children idle for longer than `ocioso`, the oldest first.
    void zelar(std::stop_token fim) {
        std::unique_lock trava(m_);
        while (!fim.stop_requested()) {
            if (ociosos_.empty()) {
                mudou_.wait(trava, fim, [this] { return !ociosos_.empty(); });
                continue;
            }
            mudou_.wait_until(trava, fim, ociosos_.front().desde + o_.ocioso, [] { return false; });
            std::vector<Ocioso> vencidos;
            const auto agora = Relogio::now();
            while (!ociosos_.empty() && ociosos_.front().desde + o_.ocioso <= agora) {
                vencidos.push_back(std::move(ociosos_.front()));
                ociosos_.erase(ociosos_.begin());
            }
            trava.unlock();
            vencidos.clear();
            trava.lock();
        }
    }

    OpcoesLeitoresIsolados o_;
    mutable std::mutex m_;
    mutable std::condition_variable_any mudou_;
    mutable std::vector<Ocioso> ociosos_;  // the oldest first
    mutable std::uint64_t geracao_ = 0;
    std::jthread zelador_;  // last: stopped and joined before the rest goes
};

}  // namespace

std::unique_ptr<Leitores> leitoresIsolados(OpcoesLeitoresIsolados opcoes) {
    return std::make_unique<LeitoresIsolados>(std::move(opcoes));
}

// /proc/self/exe runs this very program even after a package upgrade replaced its file; the module it
// then loads is the new one, and the protocol's version tells them apart.
const Leitores& leitoresDoSistema() {
    static const std::unique_ptr<Leitores> leitores = leitoresIsolados({.executavel = "/proc/self/exe"});
    return *leitores;
}

}  // namespace plataforma
