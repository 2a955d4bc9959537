#include "agente/config/arquivo_posto.hpp"

#include <boost/json.hpp>

#include "nucleo/base64.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"

namespace agente {

std::string escreverArquivoPosto(const ArquivoPosto& a) {
    nucleo::EscritorJSON e("  ");
    e.abrirObjeto()
        .chave("url")
        .texto(a.url)
        .chave("token_cifrado")
        .texto(nucleo::codificarBase64(a.tokenCifrado));
    if (!a.leitor.empty()) e.chave("leitor").texto(a.leitor);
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
    for (const auto& membro : v.as_object()) {
        std::string* destino = nucleo::igualSemCaixa(membro.key(), "url")             ? &url
                               : nucleo::igualSemCaixa(membro.key(), "token_cifrado") ? &tokenCifrado
                               : nucleo::igualSemCaixa(membro.key(), "leitor")        ? &leitor
                                                                                      : nullptr;
        if (destino == nullptr || membro.value().is_null()) continue;
        if (!membro.value().is_string()) return std::nullopt;
        *destino = std::string(membro.value().as_string());
    }
    auto token = nucleo::decodificarBase64(tokenCifrado);
    if (!token) return std::nullopt;
    return ArquivoPosto{std::move(url), std::move(*token), std::move(leitor)};
}

}  // namespace agente
