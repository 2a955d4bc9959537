#include "hub/url.hpp"

#include <algorithm>
#include <cctype>

#include "nucleo/formatacao.hpp"

namespace hub {
namespace {

bool letra(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool digito(char c) {
    return c >= '0' && c <= '9';
}

bool soDigitos(std::string_view s) {
    return std::all_of(s.begin(), s.end(), digito);
}

// Characters a host may hold besides letters and digits: unreserved and sub-delimiters of RFC 3986,
// percent escapes, and bytes of UTF-8 names.
bool caractereDeHost(char c) {
    static constexpr std::string_view outros = "-._~!$&'()*+,;=%";
    return letra(c) || digito(c) || static_cast<unsigned char>(c) >= 0x80 ||
           outros.find(c) != std::string_view::npos;
}

// Host and optional port: name[:porta] or [literal][:porta].
bool hospedeiroValido(std::string_view h) {
    std::string_view nome = h;
    std::string_view porta;
    if (!h.empty() && h.front() == '[') {
        const auto fecha = h.find(']');
        if (fecha == std::string_view::npos) return false;
        const auto resto = h.substr(fecha + 1);
        if (!resto.empty() && resto.front() != ':') return false;
        porta = resto.empty() ? resto : resto.substr(1);
        const auto literal = h.substr(1, fecha - 1);
        return soDigitos(porta) && std::all_of(literal.begin(), literal.end(), [](char c) {
                   return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.' || c == '%';
               });
    }
    if (const auto dois = h.rfind(':'); dois != std::string_view::npos) {
        nome = h.substr(0, dois);
        porta = h.substr(dois + 1);
    }
    return soDigitos(porta) && std::all_of(nome.begin(), nome.end(), caractereDeHost);
}

}  // namespace

std::string URL::nome() const {
    if (!hospedeiro.empty() && hospedeiro.front() == '[')
        return hospedeiro.substr(1, hospedeiro.find(']') - 1);
    return hospedeiro.substr(0, hospedeiro.rfind(':'));
}

std::string URL::porta() const {
    const auto fecha = hospedeiro.find(']');
    const auto dois = hospedeiro.rfind(':');
    if (dois == std::string::npos || (fecha != std::string::npos && dois < fecha)) return {};
    return hospedeiro.substr(dois + 1);
}

std::string URL::texto() const {
    std::string s = esquema + "://";
    if (!usuario.empty()) s += usuario + "@";
    s += hospedeiro + caminho;
    if (temConsulta) s += "?" + consulta;
    if (!fragmento.empty()) s += "#" + fragmento;
    return s;
}

std::string urlSemCredenciais(std::string_view url) {
    const auto esquema = url.find("://");
    if (esquema == std::string_view::npos) return std::string(url);
    const std::size_t inicio = esquema + 3;
    // Up to the first "/": a "?" or "#" typed in a password unencoded is hidden with the rest of it.
    const std::string_view autoridade = url.substr(inicio, url.find('/', inicio) - inicio);
    const auto arroba = autoridade.rfind('@');
    if (arroba == std::string_view::npos) return std::string(url);
    return std::string(url.substr(0, inicio)) + "***" + std::string(url.substr(inicio + arroba));
}

nucleo::Resultado<URL> analisarURL(std::string_view texto) {
    const auto invalida = [&](std::string_view motivo) {
        return nucleo::falha(nucleo::erroF("endereço %q: %s", urlSemCredenciais(texto), motivo));
    };
    if (std::any_of(texto.begin(), texto.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }))
        return invalida("caractere de controle");

    URL u;
    std::string_view resto = texto;
    if (const auto p = resto.find('#'); p != std::string_view::npos) {
        u.fragmento = resto.substr(p + 1);
        resto = resto.substr(0, p);
    }
    if (const auto p = resto.find('?'); p != std::string_view::npos) {
        u.temConsulta = true;
        u.consulta = resto.substr(p + 1);
        resto = resto.substr(0, p);
    }

    std::size_t fimEsquema = 0;
    while (fimEsquema < resto.size() &&
           (letra(resto[fimEsquema]) ||
            (fimEsquema > 0 && (digito(resto[fimEsquema]) ||
                                std::string_view("+-.").find(resto[fimEsquema]) != std::string_view::npos))))
        ++fimEsquema;
    if (fimEsquema == 0 || fimEsquema >= resto.size() || resto[fimEsquema] != ':')
        return invalida("sem esquema");
    u.esquema = resto.substr(0, fimEsquema);
    std::transform(u.esquema.begin(), u.esquema.end(), u.esquema.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    resto.remove_prefix(fimEsquema + 1);

    if (!resto.starts_with("//")) return invalida("sem servidor");
    resto.remove_prefix(2);
    const auto barra = resto.find('/');
    std::string_view autoridade = resto.substr(0, barra);
    u.caminho = barra == std::string_view::npos ? std::string_view{} : resto.substr(barra);
    if (const auto arroba = autoridade.rfind('@'); arroba != std::string_view::npos) {
        u.usuario = autoridade.substr(0, arroba);
        autoridade.remove_prefix(arroba + 1);
    }
    if (!hospedeiroValido(autoridade)) return invalida("servidor ou porta inválidos");
    u.hospedeiro = autoridade;
    return u;
}

nucleo::Resultado<std::string> normalizarURL(std::string_view digitada) {
    auto u = analisarURL(digitada);
    if (!u || (u->esquema != "ws" && u->esquema != "wss") || u->hospedeiro.empty()) {
        return nucleo::falha(
            nucleo::erroF("URL do servidor %q inválida: use ws://host:porta ou wss://host[/caminho]",
                          urlSemCredenciais(digitada)));
    }
    if (u->caminho.empty() || u->caminho == "/") u->caminho = "/agente";
    return u->texto();
}

}  // namespace hub
