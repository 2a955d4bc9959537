// Any bytes as all that a client sends on one connection to the station's local HTTP servers, served
// from memory by the connection loop the real servers run: no crash, no read outside the input, and
// every request that reaches the handler carries a path that is "*" or begins with "/".
#include <cstdint>
#include <string_view>

#include "canal_memoria.hpp"
#include "plataforma/servidor_http.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, size_t tamanho) {
    apoio::CanalMemoria canal(std::string_view(reinterpret_cast<const char*>(dados), tamanho));
    plataforma::atenderConexaoHTTP(canal, [](const plataforma::PedidoHTTP& p, plataforma::RespostaHTTP& r) {
        if (p.caminho != "*" && !p.caminho.starts_with('/')) __builtin_trap();
        r.definirCabecalho("Content-Type", "text/plain");
        r.corpo = p.metodo + " " + p.caminho;
    });
    return 0;
}
