#include "plataforma/linux/filho_leitores/servidor.hpp"

#include <thread>

#include "nucleo/contexto.hpp"
#include "plataforma/linux/filho_leitores/canal.hpp"

namespace plataforma::filho {
namespace {

template <class T>
Quadro resposta(const nucleo::Resultado<T>& r, TipoQuadro tipo,
                std::vector<std::uint8_t> (*corpo)(const T&)) {
    if (!r) return {TipoQuadro::falha, corpoFalha(r.error())};
    return {tipo, corpo(*r)};
}

}  // namespace

int servirLeitores(Descritor socket, const Leitores& leitores) {
    Canal canal(std::move(socket));
    if (!canal.enviar({TipoQuadro::pronto, corpoVersao(kVersaoProtocolo)})) return 1;

    // The canceller goes first on every way out (its end cancels the capture under way), then the thread
    // that runs the capture is joined, then the channel closes.
    std::jthread captura;
    nucleo::Cancelador cancelarCaptura;
    int codigo = 0;
    for (;;) {
        auto pedido = canal.receber();
        if (!pedido) {
            const FimDoCanal* fim = pedido.error().procurar<FimDoCanal>();
            codigo = fim != nullptr && *fim == FimDoCanal::fechado ? 0 : 1;
            break;
        }
        nucleo::Status enviado;
        switch (pedido->tipo) {
            case TipoQuadro::listar:
                enviado = canal.enviar(resposta(leitores.listar(), TipoQuadro::lista, corpoLista));
                break;
            case TipoQuadro::acessoImagemPura:
                enviado =
                    canal.enviar(resposta(leitores.acessoImagemPura(), TipoQuadro::acesso, corpoAcesso));
                break;
            case TipoQuadro::capturar: {
                auto foco = lerFoco(pedido->corpo);
                if (!foco) return 1;
                if (captura.joinable()) captura.join();  // the station asks one capture at a time
                auto [ctx, cancelar] = nucleo::Contexto::comCancelamento(nucleo::Contexto::fundo());
                cancelarCaptura = std::move(cancelar);
                captura = std::jthread([&canal, &leitores, ctx, f = *foco] {
                    (void)canal.enviar(
                        resposta(leitores.capturar(ctx, f), TipoQuadro::amostra, corpoAmostra));
                });
                break;
            }
            case TipoQuadro::cancelar:
                cancelarCaptura();
                break;
            default:
                return 1;  // an answer where a request belongs: the station is not speaking to us
        }
        if (!enviado) break;
    }
    return codigo;
}

int recusarLeitores(Descritor socket, const nucleo::Erro& porque) {
    Canal canal(std::move(socket));
    while (canal.enviar({TipoQuadro::falha, corpoFalha(porque)}) && canal.receber()) {
    }
    return 1;
}

}  // namespace plataforma::filho
