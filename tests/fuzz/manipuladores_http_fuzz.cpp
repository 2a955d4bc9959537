// Any request given to the two handlers of the station's local HTTP servers, built from the input split
// at NUL bytes: method, target (also taken as the path) and then header names and values in turn. No
// crash, and the access rules hold: the local API reloads only on POST /recarregar, and the browser
// panel answers 200 only with the exact Host under the secret prefix and reaches its data providers
// only with "X-Conector: 1" as well.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "agente/api/api_local.hpp"
#include "agente/bandeja/interface_web.hpp"
#include "separar_em_nulos.hpp"

namespace {

using rede::PedidoHTTP;
using rede::RespostaHTTP;

constexpr std::string_view segredo = "5f0c9e2ab4d1837e6c2f90a1b3d4e5f6";
constexpr std::string_view host = "127.0.0.1:41234";

PedidoHTTP pedidoDe(const std::uint8_t* dados, size_t tamanho) {
    auto partes = separarEmNulos(dados, tamanho);
    // Method and target at least; a last header name without a value gets an empty one.
    partes.resize(std::max<size_t>(2, partes.size() + partes.size() % 2));
    PedidoHTTP p{partes[0], partes[1], partes[1], {}};
    for (size_t i = 2; i < partes.size(); i += 2)
        p.cabecalhos.emplace_back(partes[i], partes[i + 1]);
    return p;
}

void servirApiLocal(const PedidoHTTP& p) {
    agente::Painel painel;
    int recargas = 0;
    const agente::apiLocal api{
        painel, [] { return std::vector{agente::passou("Leitor USB e driver", "ok")}; },
        [] { return agente::falhou("Leitura de teste", "sem dedo", "encoste o dedo"); },
        [&recargas] { ++recargas; }, [] { return nucleo::Resultado<std::string>(std::string("PK")); }};
    RespostaHTTP r;
    api.ServeHTTP(p, r);
    const bool recarga = p.metodo == "POST" && p.caminho == "/recarregar";
    if (recargas != (recarga ? 1 : 0) || (recarga && r.status != 204)) __builtin_trap();
}

void servirPainel(const PedidoHTTP& p) {
    int consultas = 0;
    const agente::InterfaceWeb web{
        std::string(segredo),
        std::string(host),
        [&consultas] {
            ++consultas;
            return agente::Estado{
                .Situacao = agente::SituacaoPosto::online, .Leituras = 3, .Versao = "1.1.0"};
        },
        [&consultas] {
            ++consultas;
            return nucleo::Resultado<std::vector<agente::Verificacao>>({agente::passou("WBF", "ok")});
        },
        [&consultas] {
            ++consultas;
            return nucleo::Resultado<agente::Verificacao>(nucleo::falha(nucleo::Erro("serviço parado")));
        },
        [&consultas] {
            ++consultas;
            return nucleo::Resultado<std::string>(std::string("PK"));
        },
    };
    RespostaHTTP r;
    web.ServeHTTP(p, r);
    const std::string* hostPedido = p.cabecalho("Host");
    const std::string* conector = p.cabecalho("X-Conector");
    const bool acessivel = hostPedido != nullptr && *hostPedido == host &&
                           p.caminho.starts_with("/" + std::string(segredo) + "/");
    if ((r.status == 200 && !acessivel) ||
        (consultas > 0 && (!acessivel || conector == nullptr || *conector != "1")))
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, size_t tamanho) {
    const PedidoHTTP p = pedidoDe(dados, tamanho);
    servirApiLocal(p);
    servirPainel(p);
    return 0;
}
