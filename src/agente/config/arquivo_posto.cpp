#include "agente/config/arquivo_posto.hpp"

#include <boost/json.hpp>

#include "nucleo/base64.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"

namespace agente {
namespace {

constexpr char chaveQualidadeMinima[] = "qualidade_minima";

// A whole number from 1 to 100; anything else is no minimum.
std::optional<int> lerQualidadeMinima(const boost::json::value& valor) {
    boost::system::error_code ec;
    const int n = valor.is_number() ? valor.to_number<int>(ec) : 0;
    if (ec || n < 1 || n > 100) return std::nullopt;
    return n;
}

}  // namespace

std::string escreverArquivoPosto(const ArquivoPosto& a) {
    nucleo::EscritorJSON e("  ");
    e.abrirObjeto()
        .chave("url")
        .texto(a.url)
        .chave("token_cifrado")
        .texto(nucleo::codificarBase64(a.tokenCifrado));
    if (!a.leitor.empty()) e.chave("leitor").texto(a.leitor);
    if (!a.proxy.empty()) {
        e.chave("proxy")
            .texto(a.proxy)
            .chave("proxy_credenciais_cifradas")
            .texto(nucleo::codificarBase64(a.credenciaisProxyCifradas));
    }
    if (a.qualidadeMinima) e.chave(chaveQualidadeMinima).inteiro(*a.qualidadeMinima);
    e.fecharObjeto();
    return e.resultado();
}

std::optional<ArquivoPosto> lerArquivoPosto(std::string_view texto) {
    boost::system::error_code ec;
    const boost::json::value v = boost::json::parse(texto, ec);
    if (ec || !v.is_object()) return std::nullopt;
    std::string url;
    std::string tokenCifrado;
    std::string leitor;
    std::string proxy;
    std::string credenciaisProxy;
    const std::pair<const char*, std::string*> chaves[] = {{"url", &url},
                                                           {"token_cifrado", &tokenCifrado},
                                                           {"leitor", &leitor},
                                                           {"proxy", &proxy},
                                                           {"proxy_credenciais_cifradas", &credenciaisProxy}};
    std::optional<int> qualidadeMinima;
    for (const auto& membro : v.as_object()) {
        if (nucleo::igualSemCaixa(membro.key(), chaveQualidadeMinima)) {
            qualidadeMinima = lerQualidadeMinima(membro.value());
            continue;
        }
        std::string* destino = nullptr;
        for (const auto& [chave, onde] : chaves) {
            if (nucleo::igualSemCaixa(membro.key(), chave)) destino = onde;
        }
        if (destino == nullptr || membro.value().is_null()) continue;
        if (!membro.value().is_string()) return std::nullopt;
        *destino = std::string(membro.value().as_string());
    }
    auto token = nucleo::decodificarBase64(tokenCifrado);
    auto credenciais = nucleo::decodificarBase64(credenciaisProxy);
    if (!token || !credenciais) return std::nullopt;
    return ArquivoPosto{std::move(url),   std::move(*token),       std::move(leitor),
                        std::move(proxy), std::move(*credenciais), qualidadeMinima};
}

}  // namespace agente
