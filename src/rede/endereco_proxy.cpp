#include "rede/endereco_proxy.hpp"

#include <algorithm>
#include <boost/asio/ip/address.hpp>
#include <optional>

#include "hub/url.hpp"
#include "nucleo/formatacao.hpp"
#include "nucleo/texto.hpp"

namespace rede {
namespace {

int valorHex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "%40" becomes "@"; nothing when an escape is cut short or not hexadecimal.
std::optional<std::string> decodificarPercentual(std::string_view s) {
    std::string r;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            r += s[i];
            continue;
        }
        if (i + 2 >= s.size()) return std::nullopt;
        const int alto = valorHex(s[i + 1]);
        const int baixo = valorHex(s[i + 2]);
        if (alto < 0 || baixo < 0) return std::nullopt;
        r += static_cast<char>(alto * 16 + baixo);
        i += 2;
    }
    return r;
}

std::string minusculas(std::string_view s) {
    std::string r(s);
    std::transform(r.begin(), r.end(), r.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return r;
}

bool terminaComDominio(std::string_view nome, std::string_view dominio) {
    if (dominio.empty()) return false;
    if (nome == dominio) return true;
    return nome.size() > dominio.size() && nome.ends_with(dominio) &&
           nome[nome.size() - dominio.size() - 1] == '.';
}

bool enderecoIP(const std::string& nome) {
    boost::system::error_code ec;
    boost::asio::ip::make_address(nome, ec);
    return !ec;
}

// An IP address matches itself only; a name matches its domain's entries too.
bool casaExcecao(std::string_view entrada, const std::string& nome) {
    if (entrada == "*") return true;
    if (enderecoIP(nome)) return entrada == nome || entrada == "[" + nome + "]";
    if (entrada == "<local>")
        return nome.find('.') == std::string::npos && nome.find(':') == std::string::npos;
    if (entrada.starts_with("*.")) entrada.remove_prefix(2);
    if (entrada.starts_with(".")) entrada.remove_prefix(1);
    return terminaComDominio(nome, entrada);
}

}  // namespace

nucleo::Resultado<Proxy> analisarProxy(std::string_view endereco) {
    const std::string aparado = nucleo::aparar(endereco);
    const std::string comEsquema = aparado.find("://") == std::string::npos ? "http://" + aparado : aparado;
    const auto invalido = [&] {
        return nucleo::falha(nucleo::erroF(
            "endereço do proxy %q inválido: use http://host:porta ou http://usuario:senha@host:porta",
            hub::urlSemCredenciais(comEsquema)));
    };
    const auto u = hub::analisarURL(comEsquema);
    if (!u || u->esquema != "http" || u->nome().empty() || (u->caminho != "" && u->caminho != "/") ||
        u->temConsulta || !u->fragmento.empty())
        return invalido();
    Proxy p;
    p.nome = u->nome();
    p.porta = u->porta().empty() ? "80" : u->porta();
    if (!u->usuario.empty()) {
        const auto doisPontos = u->usuario.find(':');
        const auto usuario = decodificarPercentual(std::string_view(u->usuario).substr(0, doisPontos));
        const auto senha = doisPontos == std::string::npos
                               ? std::optional<std::string>("")
                               : decodificarPercentual(std::string_view(u->usuario).substr(doisPontos + 1));
        if (!usuario || !senha) return invalido();
        p.usuario = *usuario;
        p.senha = *senha;
    }
    const std::string hospedeiro = p.nome.find(':') == std::string::npos ? p.nome : "[" + p.nome + "]";
    p.mostrado = nucleo::formatar("http://%s%s:%s", p.temCredenciais() ? "***@" : "", hospedeiro, p.porta);
    return p;
}

std::string codificarPercentual(std::string_view texto) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string r;
    for (const char c : texto) {
        const auto b = static_cast<unsigned char>(c);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~') {
            r += c;
        } else {
            r += {'%', hex[b >> 4], hex[b & 0xF]};
        }
    }
    return r;
}

bool dispensaProxy(std::string_view excecoes, std::string_view nome) {
    const std::string alvo = minusculas(nome);
    std::size_t i = 0;
    while (i < excecoes.size()) {
        const auto fim = excecoes.find_first_of(",; \t", i);
        const std::string entrada = minusculas(excecoes.substr(i, fim - i));
        if (!entrada.empty() && casaExcecao(entrada, alvo)) return true;
        if (fim == std::string_view::npos) break;
        i = fim + 1;
    }
    return false;
}

}  // namespace rede
