// Which proxy, if any, a connection with the server goes through: the one stored for the station when
// there is one, else the one the system's settings name for the server's kind of address, unless the
// settings' exceptions send the server's host direct.
#pragma once

#include <optional>
#include <string_view>

#include "hub/url.hpp"
#include "rede/endereco_proxy.hpp"

namespace rede {

// The origin given to the station's own proxy.
inline constexpr const char* origemProxyDoPosto = "configuração do posto";

// Nothing: direct. Fails when the address in force is not a proxy address, naming where it came from.
nucleo::Resultado<std::optional<Proxy>> proxyPara(const hub::URL& servidor, std::string_view proxyDoPosto);

}  // namespace rede
