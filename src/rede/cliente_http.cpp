// The HTTP client's wire side on Beast, synchronous on the caller's thread.
#include "rede/cliente_http.hpp"

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include "rede/fluxo_canal.hpp"

namespace rede {

namespace http = boost::beast::http;

nucleo::Resultado<RespostaHTTP> trocarHTTP(const nucleo::Contexto& ctx, plataforma::CanalHTTP& canal,
                                           const PedidoHTTP& pedido) {
    // Dropping the channel from the cancellation callback is what makes a blocked write or read
    // return. The registration is held until the function returns, so it covers both.
    const auto vigia = ctx.aoCancelar([&canal] { canal.derrubar(); });
    FluxoCanal fluxo(canal);
    http::request<http::empty_body> m;
    m.version(11);
    m.method_string(pedido.metodo);
    m.target(pedido.alvo);
    for (const auto& [nome, valor] : pedido.cabecalhos)
        m.insert(nome, valor);
    boost::system::error_code ec;
    http::write(fluxo, m, ec);
    boost::beast::flat_buffer entrada;
    http::response_parser<http::string_body> leitor;
    // An answer to HEAD may carry Content-Length without a body; without skip the parser would
    // wait for bytes that never come.
    leitor.skip(m.method() == http::verb::head);
    if (!ec) http::read(fluxo, entrada, leitor, ec);
    // The order puts the cause before its symptom: a cancelled context also breaks the channel,
    // and a broken channel also sets ec. ec is reported as an invalid answer only when neither of
    // the others explains it.
    if (auto fim = ctx.erro()) return nucleo::falha(*fim);
    if (fluxo.falha()) return nucleo::falha(*fluxo.falha());
    if (ec) return nucleo::falha(nucleo::erroF("resposta HTTP inválida: %s", ec.message()));
    auto& r = leitor.get();
    RespostaHTTP resposta{static_cast<int>(r.result_int()), {}, std::move(r.body())};
    for (const auto& campo : r)
        resposta.cabecalhos.emplace_back(campo.name_string(), campo.value());
    return resposta;
}

}  // namespace rede
