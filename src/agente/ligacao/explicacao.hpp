// Connection failures put into sentences the user can act on.
#pragma once

#include <string>
#include <string_view>

#include "nucleo/erro.hpp"

namespace agente {

// The first matching cause, in this order: a failure at the proxy (rede::FalhaProxy), name not found,
// connection refused, certificate not accepted (with the reason where the TLS layer gives one), not the
// biometric server (handshake answered without 101), time-out; else the error itself. The address appears
// without its user and password.
std::string explicarErroConexao(const nucleo::Erro& erro, std::string_view urlDiscada);

}  // namespace agente
