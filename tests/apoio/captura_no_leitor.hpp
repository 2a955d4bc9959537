// A fake capture for tests of stopping: it waits in the reader until its context ends, and, when
// stubborn, holds on after that until the test lets it go, like a driver that takes its time to honour a
// cancellation.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "agente/captura/captura.hpp"

namespace teste {

class CapturaNoLeitor {
  public:
    explicit CapturaNoLeitor(bool teimosa) : teimosa_(teimosa) {}
    agente::Capturador funcao() {
        return [this](const nucleo::Contexto& ctx) -> nucleo::Resultado<agente::PNGCapturado> {
            mudar([&] { chamada_ = true; });
            ctx.esperarCancelamento();
            std::unique_lock<std::mutex> g(m_);
            cancelada_ = true;
            cv_.notify_all();
            if (teimosa_) cv_.wait_for(g, std::chrono::seconds(30), [&] { return solta_; });
            devolvida_ = true;
            return nucleo::falha(nucleo::Erro("leitura cancelada"));
        };
    }
    bool esperarChamada() {
        std::unique_lock<std::mutex> g(m_);
        return cv_.wait_for(g, std::chrono::seconds(10), [&] { return chamada_; });
    }
    void soltar() {
        mudar([&] { solta_ = true; });
    }
    bool cancelada() {
        std::lock_guard<std::mutex> g(m_);
        return cancelada_;
    }
    bool devolvida() {
        std::lock_guard<std::mutex> g(m_);
        return devolvida_;
    }

  private:
    void mudar(const std::function<void()>& f) {
        std::lock_guard<std::mutex> g(m_);
        f();
        cv_.notify_all();
    }

    const bool teimosa_;
    std::mutex m_;
    std::condition_variable cv_;
    bool chamada_ = false, cancelada_ = false, solta_ = false, devolvida_ = false;
};

}  // namespace teste
