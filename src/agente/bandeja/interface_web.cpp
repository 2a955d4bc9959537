/*
 * Answers the panel's HTTP requests. ServeHTTP passes each request through ordered gates (Host,
 * secret prefix, then the extra header for data) and hands the rest of the path to the page, file
 * or data handler. The data handlers call the std::function providers set on the object and turn
 * their results into JSON or the zip, with a provider's error becoming a 502. Nothing is kept in
 * the object between requests.
 */
#include "agente/bandeja/interface_web.hpp"

#include <array>
#include <cstdint>

#include "agente/bandeja/arquivos_ui.hpp"
#include "agente/bandeja/pagina_web.hpp"
#include "nucleo/json.hpp"
#include "plataforma/aleatorio.hpp"
#include "plataforma/navegador.hpp"

namespace agente {
namespace {

// The address itself holds the secret, so no-referrer keeps it out of requests to other sites, and
// no-store keeps the page and the station's data out of the browser's cache. With 'self' alone,
// inline scripts and styles do not run, so both have to stay in the served files.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> cabecalhosSeguranca{{
    {"Content-Security-Policy",
     "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; connect-src 'self'; "
     "frame-ancestors 'none'"},
    {"X-Frame-Options", "DENY"},
    {"X-Content-Type-Options", "nosniff"},
    {"Referrer-Policy", "no-referrer"},
    {"Cache-Control", "no-store"},
}};

// Because nosniff is set, a browser refuses a stylesheet or script sent with the wrong type, so a
// new kind of file needs its ending here.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> tiposPorFinal{{
    {".css", "text/css; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".svg", "image/svg+xml"},
}};

constexpr std::string_view naoEncontrada = "404 page not found";

}  // namespace

void InterfaceWeb::ServeHTTP(const rede::PedidoHTTP& pedido, rede::RespostaHTTP& resposta) const {
    const std::string* hostPedido = pedido.cabecalho("Host");
    // A browser sends the host as written in the address, so "localhost" with the right port is
    // refused even when it reaches this server.
    if (hostPedido == nullptr || *hostPedido != host) return responderTexto(resposta, 403, "host inválido");

    const std::string prefixo = "/" + segredo + "/";
    if (!pedido.caminho.starts_with(prefixo)) return responderTexto(resposta, 404, naoEncontrada);

    for (const auto& [nome, valor] : cabecalhosSeguranca)
        resposta.definirCabecalho(nome, std::string(valor));

    const std::string_view resto = std::string_view(pedido.caminho).substr(prefixo.size());
    if (resto.empty()) return pagina(resposta);
    if (resto == "app.js" || resto == "icone.svg" || resto == "estilo.css") return arquivo(resposta, resto);
    if (resto.starts_with("api/")) {
        // Checked before the route name, so an unknown data route without the header answers 403,
        // not 404.
        const std::string* conector = pedido.cabecalho("X-Conector");
        if (conector == nullptr || *conector != "1")
            return responderTexto(resposta, 403, "requisição recusada");
        // Drops "api/", so "api/estado" reaches the handler as "estado".
        return api(pedido, resposta, resto.substr(4));
    }
    responderTexto(resposta, 404, naoEncontrada);
}

void InterfaceWeb::pagina(rede::RespostaHTTP& resposta) const {
    auto html = paginaDoPainel();
    if (!html) return responderTexto(resposta, 500, html.error().mensagem());
    resposta.status = 200;
    resposta.definirCabecalho("Content-Type", "text/html; charset=utf-8");
    resposta.corpo = std::move(*html);
}

void InterfaceWeb::arquivo(rede::RespostaHTTP& resposta, std::string_view nome) const {
    // The name is one of the three that ServeHTTP lets through, so text from a request cannot
    // select another embedded file.
    const auto dados = arquivoUI("ui/" + std::string(nome));
    if (!dados) return responderTexto(resposta, 404, "não encontrado");
    for (const auto& [final, tipo] : tiposPorFinal)
        if (nome.ends_with(final)) resposta.definirCabecalho("Content-Type", std::string(tipo));
    resposta.status = 200;
    resposta.corpo = std::string(*dados);
}

// Method and route are matched together: a known route with the wrong method falls through to the
// final 404.
void InterfaceWeb::api(const rede::PedidoHTTP& pedido, rede::RespostaHTTP& resposta,
                       std::string_view rota) const {
    if (rota == "estado" && pedido.metodo == "GET") {
        resposta.status = 200;
        return responderJSON(resposta, jsonEstado(estado()));
    }
    if (rota == "diagnostico" && pedido.metodo == "GET")
        return responderOuErro(resposta, diagnostico(), jsonVerificacoes);
    if (rota == "testar-leitura" && pedido.metodo == "POST")
        return responderOuErro(resposta, testarLeitura(), jsonVerificacao);
    if (rota == "pacote-suporte" && pedido.metodo == "GET") {
        auto zip = pacoteSuporte();
        if (!zip) return erroJSON(resposta, 502, zip.error().mensagem());
        return responderPacote(resposta, std::move(*zip));
    }
    responderTexto(resposta, 404, naoEncontrada);
}

nucleo::Resultado<std::string> novoSegredo() {
    std::array<std::uint8_t, 16> bytes{};
    if (auto ok = plataforma::bytesAleatorios(bytes); !ok) return nucleo::falha(ok.error());
    constexpr std::string_view digitos = "0123456789abcdef";
    std::string segredo;
    for (const std::uint8_t b : bytes) {
        // The high half goes first and small bytes keep their zero: 0xa7 gives "a7" and 0x05 gives
        // "05", so 16 bytes make exactly 32 characters.
        segredo += digitos[b >> 4];
        segredo += digitos[b & 0x0f];
    }
    return segredo;
}

void erroJSON(rede::RespostaHTTP& resposta, int status, std::string_view mensagem) {
    resposta.status = status;
    nucleo::EscritorJSON j;
    j.abrirObjeto().chave("erro").texto(mensagem).fecharObjeto();
    responderJSON(resposta, j.resultado());
}

void abrirNoNavegador(const std::string& endereco) {
    (void)plataforma::abrirEndereco(endereco);
}

}  // namespace agente
