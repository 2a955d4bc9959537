// Any bytes as all that a client sends on one connection to the station's local HTTP servers, served
// from memory by the connection loop the real servers run, with resource failures injected: no crash,
// no read outside the input, and every request that reaches the handler carries a path that is "*" or
// begins with "/". The first byte chooses the failures (its bits: the handler runs out of memory, the
// channel refuses writes, the channel breaks halfway through the input); the rest is the client's bytes.
#include <cstdint>
#include <new>
#include <string_view>

#include "canal_memoria.hpp"
#include "rede/servidor_http.hpp"

namespace {

class CanalComFalhas final : public plataforma::CanalHTTP {
  public:
    CanalComFalhas(std::string_view recebido, bool escritaFalha, bool quebraNoMeio)
        : memoria_(recebido.substr(0, quebraNoMeio ? recebido.size() / 2 : recebido.size())),
          escritaFalha_(escritaFalha),
          quebraNoMeio_(quebraNoMeio) {}

    nucleo::Resultado<std::size_t> ler(std::span<char> destino) override {
        auto n = memoria_.ler(destino);
        if (n && *n == 0 && quebraNoMeio_) return nucleo::falha(nucleo::Erro("conexão quebrada"));
        return n;
    }
    nucleo::Status escrever(std::string_view dados) override {
        if (escritaFalha_) return nucleo::falha(nucleo::Erro("sem espaço para escrever"));
        return memoria_.escrever(dados);
    }
    void derrubar() override { memoria_.derrubar(); }

  private:
    apoio::CanalMemoria memoria_;
    const bool escritaFalha_;
    const bool quebraNoMeio_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, size_t tamanho) {
    if (tamanho == 0) return 0;
    const std::uint8_t falhas = dados[0];
    CanalComFalhas canal(std::string_view(reinterpret_cast<const char*>(dados + 1), tamanho - 1), falhas & 2,
                         falhas & 4);
    rede::atenderConexaoHTTP(canal, [falhas](const rede::PedidoHTTP& p, rede::RespostaHTTP& r) {
        if (p.caminho != "*" && !p.caminho.starts_with('/')) __builtin_trap();
        if (falhas & 1) throw std::bad_alloc();
        r.definirCabecalho("Content-Type", "text/plain");
        r.corpo = p.metodo + " " + p.caminho;
    });
    return 0;
}
