// Log lines of one kind that outside clients can cause at will (refused connections, malformed
// requests): at most one per interval, so that nobody fills the log; the next line written says how
// many were left out in between.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "nucleo/formatacao.hpp"
#include "nucleo/log.hpp"

namespace nucleo {

class LogLimitado {
  public:
    using Relogio = std::chrono::steady_clock;

    explicit LogLimitado(Duracao intervalo = std::chrono::minutes(1),
                         std::function<Relogio::time_point()> relogio = &Relogio::now)
        : intervalo_(intervalo), relogio_(std::move(relogio)) {}

    template <class... A>
    void logar(std::string_view modelo, const A&... args) {
        const auto omitidas = liberar();
        if (!omitidas) return;
        std::string linha = formatar(modelo, args...);
        if (*omitidas > 0) linha += formatar(" (omitidas desde a linha anterior: %d)", *omitidas);
        registrarLinha(linha);
    }

  private:
    // How many lines were left out since the last one written, when this one may be written.
    std::optional<std::size_t> liberar();

    const Duracao intervalo_;
    const std::function<Relogio::time_point()> relogio_;
    std::mutex mu_;
    std::optional<Relogio::time_point> ultima_;
    std::size_t omitidas_ = 0;
};

}  // namespace nucleo
