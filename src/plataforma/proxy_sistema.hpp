// The proxy that the system's settings name for outbound connections. Linux: the environment
// (`https_proxy` or `HTTPS_PROXY` for secure addresses, `http_proxy` for plain ones, `no_proxy` or
// `NO_PROXY` for the exceptions), which a service gets from its systemd unit. Windows: WinHTTP, the
// current user's Internet settings (those of Edge and Internet Explorer) first, then the computer's
// (`netsh winhttp set proxy`), which is what a service running as LocalSystem sees.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plataforma {

struct ProxySistema {
    std::string endereco;  // as the setting writes it: "http://usuario:senha@host:porta", "host:porta"
    std::string excecoes;  // hosts that go direct, separated by commas, semicolons or blanks
    std::string origem;    // where it came from, in words for the diagnostics
};

// Nothing when the settings name no proxy for this kind of address.
std::optional<ProxySistema> proxyDoSistema(bool seguro);

// The entry of a WinHTTP proxy list for secure or plain addresses: the list is "host:porta" for every
// scheme, or entries such as "http=host:porta;https=host:porta" (separated by semicolons or blanks),
// the first entry that applies winning. Empty when none applies.
std::string entradaDaListaProxy(std::string_view lista, bool seguro);

}  // namespace plataforma
