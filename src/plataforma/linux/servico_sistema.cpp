// Linux: the service runs in the foreground under systemd (Type=notify). SIGTERM and SIGINT are the
// stop request; readiness and stopping are told to systemd when it asked for notifications.
#include "plataforma/servico_sistema.hpp"

#include <pthread.h>
#include <signal.h>
#include <systemd/sd-daemon.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "nucleo/fila_bloqueante.hpp"

namespace plataforma {
namespace {

class ConversaLinux final : public ConversaServico {
  public:
    ConversaLinux() {
        // The signals reach only the thread that waits for them.
        sigemptyset(&sinais_);
        sigaddset(&sinais_, SIGTERM);
        sigaddset(&sinais_, SIGINT);
        pthread_sigmask(SIG_BLOCK, &sinais_, &anteriores_);
        escuta_ = std::thread([this] {
            int sinal = 0;
            sigwait(&sinais_, &sinal);
            recebido_ = true;
            pedidos_.colocar(PedidoServico::parar);
        });
    }

    ~ConversaLinux() override {
        // A stop request that never came: wake the listener with one of its own signals, which it
        // then consumes, so that none is left pending when the mask is restored.
        if (!recebido_) pthread_kill(escuta_.native_handle(), SIGTERM);
        escuta_.join();
        pthread_sigmask(SIG_SETMASK, &anteriores_, nullptr);
    }

    void relatar(EstadoServico estado) override {
        if (estado == EstadoServico::rodando) sd_notify(0, "READY=1");
        if (estado == EstadoServico::parando) sd_notify(0, "STOPPING=1");
    }

    std::optional<PedidoServico> proximoPedido() override { return pedidos_.retirar(); }

  private:
    sigset_t sinais_{};
    sigset_t anteriores_{};
    std::thread escuta_;
    nucleo::FilaBloqueante<PedidoServico> pedidos_;
    std::atomic<bool> recebido_ = false;
};

}  // namespace

nucleo::Status despacharServico(const std::string&, std::function<FimServico(ConversaServico&)> executar) {
    ConversaLinux conversa;
    const FimServico fim = executar(conversa);
    if (fim.especifico && fim.codigo != 0) {
        return nucleo::falha(nucleo::Erro::comCarga("o serviço terminou com erro", fim.codigo));
    }
    return {};
}

bool erroPadraoNoDiario() {
    return std::getenv("JOURNAL_STREAM") != nullptr || std::getenv("INVOCATION_ID") != nullptr;
}

}  // namespace plataforma
