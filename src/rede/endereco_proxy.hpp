// The address of an HTTP proxy and the list of hosts that bypass it, as users and systems write them.
#pragma once

#include <string>
#include <string_view>

#include "nucleo/erro.hpp"

namespace rede {

struct Proxy {
    std::string nome;   // host name or IP address (an IPv6 literal without brackets)
    std::string porta;  // 80 when the address names none, as for any http:// address
    std::string usuario;
    std::string senha;
    std::string mostrado;  // the address as it may be logged or shown: credentials as "***"
    std::string origem;    // where the setting came from, in words: "configuração do posto", "https_proxy"

    bool temCredenciais() const { return !usuario.empty() || !senha.empty(); }
};

// "http://[usuario[:senha]@]host[:porta][/]" or "host:porta" (how WinHTTP and many environments write
// it). Percent escapes in the user and password are decoded. Anything else fails, naming the expected
// form and never the password.
nucleo::Resultado<Proxy> analisarProxy(std::string_view endereco);

// Every byte but letters, digits and "-._~" as "%XX", for a user or password inside an address.
std::string codificarPercentual(std::string_view texto);

// Whether `nome` goes direct under a bypass list: entries separated by commas, semicolons or blanks;
// "*" matches every host, "<local>" a name without a dot, "dominio" and ".dominio" (or "*.dominio")
// the domain and its subdomains, an IP address itself. Letter case does not count.
bool dispensaProxy(std::string_view excecoes, std::string_view nome);

}  // namespace rede
