// Failures at the proxy put into sentences: which proxy, where it was set, and what to do.
#pragma once

#include <string>

#include "rede/tunel_proxy.hpp"

namespace agente {

// `url` is the server's address as it may be shown.
std::string explicarFalhaProxy(const rede::FalhaProxy& falha, const std::string& url);

}  // namespace agente
