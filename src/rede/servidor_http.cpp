// The HTTP server's connections: one thread each, at most `LimitesHTTP::conexoes` at once. A client that
// opens connections without using them cannot lock others out: the oldest connection still waiting for
// a request gives up its place to the newest one, whose request usually is already on its way.
#include "rede/servidor_http.hpp"

#include <condition_variable>
#include <list>
#include <mutex>
#include <system_error>
#include <thread>

#include "nucleo/log_limitado.hpp"
#include "plataforma/canal_http.hpp"

namespace rede {
namespace {

// What a connection from a peer the channel refuses gets, whatever it asks.
void recusarPar(const PedidoHTTP&, RespostaHTTP& r) {
    r = respostaDeTexto(403, "403 Forbidden");
}

}  // namespace

struct ServidorHTTP::Impl {
    Impl(std::unique_ptr<plataforma::OuvinteHTTP> o, ManipuladorHTTP m, const LimitesHTTP& l)
        : ouvinte(std::move(o)), manipulador(std::move(m)), limites(l) {}

    ~Impl() {
        fechar();
        if (aceitacao.joinable()) aceitacao.join();
        // Only the connections' own ends touch the list now, each its element under the lock.
        for (auto& c : conexoes)
            c.linha.join();
    }

    void iniciar() {
        aceitacao = std::thread([this] { aceitarConexoes(); });
    }

    void fechar() {
        std::lock_guard<std::mutex> g(mu);
        if (fechado) return;
        fechado = true;
        ouvinte->fechar();
        for (auto& c : conexoes)
            if (c.canal) c.canal->derrubar();
        mudou.notify_all();
    }

    void aceitarConexoes() {
        for (nucleo::Duracao pausa = std::chrono::milliseconds(5);;) {
            auto canal = ouvinte->aceitar();
            std::unique_lock<std::mutex> g(mu);
            if (fechado) return;
            if (!canal) {
                // Out of descriptors and the like: try again a little later, as long as the server is open.
                avisos.logar("servidor local: %v", canal.error());
                mudou.wait_for(g, pausa, [this] { return fechado; });
                pausa = std::min<nucleo::Duracao>(pausa * 2, std::chrono::seconds(1));
                continue;
            }
            pausa = std::chrono::milliseconds(5);
            juntarTerminadas();
            if (abertas() >= limites.conexoes && !abrirVaga()) {
                avisos.logar("servidor local: conexão recusada: %d conexões já estão sendo atendidas",
                             limites.conexoes);
                continue;  // the channel closes here, unanswered
            }
            atender(std::move(*canal));
        }
    }

    // Under the lock.
    void atender(std::unique_ptr<plataforma::CanalHTTP> canal) {
        Conexao& c = conexoes.emplace_back();
        c.canal = std::move(canal);
        try {
            c.linha = std::thread([this, &c] {
                const auto recusa = c.canal->recusa();
                if (recusa) avisos.logar("servidor local: acesso negado a %s", *recusa);
                atenderConexaoHTTP(*c.canal, recusa ? ManipuladorHTTP(recusarPar) : manipulador, limites,
                                   &c.fase);
                std::lock_guard<std::mutex> fim(mu);
                c.canal.reset();
                c.terminou = true;
            });
        } catch (const std::system_error& e) {
            // No thread to be had: this client goes unanswered, the server carries on.
            avisos.logar("servidor local: conexão recusada: %s", e.what());
            conexoes.pop_back();
        }
    }

    // Under the lock: connections still served, not counting those dropped and about to end.
    std::size_t abertas() const {
        std::size_t n = 0;
        for (const auto& c : conexoes)
            n += !c.terminou && c.fase != FaseConexao::expulsa;
        return n;
    }

    // Under the lock: drops the oldest connection waiting for a request; false when all are answering.
    bool abrirVaga() {
        for (auto& c : conexoes) {
            auto esperado = FaseConexao::aguardando;
            if (c.terminou || !c.fase.compare_exchange_strong(esperado, FaseConexao::expulsa)) continue;
            c.canal->derrubar();
            return true;
        }
        return false;
    }

    // Under the lock.
    void juntarTerminadas() {
        std::erase_if(conexoes, [](Conexao& c) {
            if (!c.terminou) return false;
            c.linha.join();
            return true;
        });
    }

    struct Conexao {
        std::unique_ptr<plataforma::CanalHTTP> canal;  // reset by the connection's thread when it ends
        std::atomic<FaseConexao> fase = FaseConexao::aguardando;
        std::thread linha;
        bool terminou = false;
    };

    const std::unique_ptr<plataforma::OuvinteHTTP> ouvinte;
    const ManipuladorHTTP manipulador;
    const LimitesHTTP limites;
    nucleo::LogLimitado avisos;
    std::mutex mu;
    std::condition_variable mudou;
    bool fechado = false;
    std::list<Conexao> conexoes;
    std::thread aceitacao;
};

ServidorHTTP::ServidorHTTP(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

ServidorHTTP::~ServidorHTTP() = default;

nucleo::Resultado<std::unique_ptr<ServidorHTTP>> ServidorHTTP::servir(
    nucleo::Resultado<std::unique_ptr<plataforma::OuvinteHTTP>> ouvinte, ManipuladorHTTP manipulador,
    const LimitesHTTP& limites) {
    if (!ouvinte) return nucleo::falha(ouvinte.error());
    auto impl = std::make_unique<Impl>(std::move(*ouvinte), std::move(manipulador), limites);
    impl->iniciar();
    return std::unique_ptr<ServidorHTTP>(new ServidorHTTP(std::move(impl)));
}

nucleo::Resultado<std::unique_ptr<ServidorHTTP>> ServidorHTTP::ouvirTCPLocal(ManipuladorHTTP manipulador,
                                                                             const LimitesHTTP& limites) {
    return servir(plataforma::abrirOuvinteTCPLocal(), std::move(manipulador), limites);
}

nucleo::Resultado<std::unique_ptr<ServidorHTTP>> ServidorHTTP::ouvirCanalLocal(ManipuladorHTTP manipulador,
                                                                               const LimitesHTTP& limites) {
    return servir(plataforma::abrirOuvinteCanalLocal(), std::move(manipulador), limites);
}

std::string ServidorHTTP::endereco() const {
    return impl_->ouvinte->endereco();
}

void ServidorHTTP::fechar() {
    impl_->fechar();
}

}  // namespace rede
