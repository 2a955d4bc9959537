// A function run at most once at a time: a call made while one is running waits for that run and gets
// its result (or its exception), so that a burst of calls costs one run.
#pragma once

#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>

namespace nucleo {
namespace detalhe {

template <class T>
class ExecucaoCompartilhada {
  public:
    explicit ExecucaoCompartilhada(std::function<T()> funcao) : funcao_(std::move(funcao)) {}

    T operator()() {
        std::unique_lock<std::mutex> g(mu_);
        if (emCurso_) {
            const std::shared_future<T> resultado = *emCurso_;
            g.unlock();
            return resultado.get();
        }
        std::promise<T> promessa;
        emCurso_ = promessa.get_future().share();
        g.unlock();
        try {
            T resultado = funcao_();
            terminar([&] { promessa.set_value(resultado); });
            return resultado;
        } catch (...) {
            terminar([&] { promessa.set_exception(std::current_exception()); });
            throw;
        }
    }

  private:
    // Hands the result to those waiting; the next call starts a new run.
    template <class Entrega>
    void terminar(Entrega entregar) {
        {
            std::lock_guard<std::mutex> g(mu_);
            emCurso_.reset();
        }
        entregar();
    }

    const std::function<T()> funcao_;
    std::mutex mu_;
    std::optional<std::shared_future<T>> emCurso_;
};

}  // namespace detalhe

template <class T>
std::function<T()> umaExecucaoPorVez(std::function<T()> funcao) {
    auto compartilhada = std::make_shared<detalhe::ExecucaoCompartilhada<T>>(std::move(funcao));
    return [compartilhada] { return (*compartilhada)(); };
}

}  // namespace nucleo
