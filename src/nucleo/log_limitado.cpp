#include "nucleo/log_limitado.hpp"

#include <utility>

namespace nucleo {

std::optional<std::size_t> LogLimitado::liberar() {
    std::lock_guard<std::mutex> g(mu_);
    const auto agora = relogio_();
    if (ultima_ && agora - *ultima_ < intervalo_) {
        ++omitidas_;
        return std::nullopt;
    }
    ultima_ = agora;
    return std::exchange(omitidas_, 0);
}

}  // namespace nucleo
