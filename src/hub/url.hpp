// Server addresses: the parts of a URL, and the address typed by a user made into the URL to dial.
#pragma once

#include <string>
#include <string_view>

#include "nucleo/erro.hpp"

namespace hub {

struct URL {
    std::string esquema;     // in lower case
    std::string usuario;     // what comes before "@" in the authority, if anything
    std::string hospedeiro;  // host and port as written: servidor:8443, [fd00::5]:8443
    std::string caminho;     // from the first "/" after the authority; may be empty
    bool temConsulta = false;
    std::string consulta;  // after "?", as written
    std::string fragmento;

    // The host without port; an IPv6 literal without its brackets.
    std::string nome() const;
    // The port as written, empty when absent.
    std::string porta() const;
    // The standard text form.
    std::string texto() const;
};

// Reads scheme://[usuario@]host[:porta][/caminho][?consulta][#fragmento]. Fails on control characters,
// on a missing scheme or authority, on characters a host cannot hold and on a port that is not a number.
nucleo::Resultado<URL> analisarURL(std::string_view texto);

// The URL as it may be logged or shown: a user and password before "@" in its authority become "***"
// (wss://***@host/agente); everything else is kept as written, also in text that is not a valid URL.
std::string urlSemCredenciais(std::string_view url);

// The URL to dial for an address as typed: scheme ws or wss, a host, and "/agente" when the path is
// empty or "/". Anything else fails with the text that tells the user the expected form.
nucleo::Resultado<std::string> normalizarURL(std::string_view digitada);

}  // namespace hub
