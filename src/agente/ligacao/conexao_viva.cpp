/*
 * Pings a shared connection from a thread owned by an object, which stops and joins it on
 * destruction.
 */
#include "agente/ligacao/conexao_viva.hpp"

namespace agente {

void manterVivoAgente(const nucleo::Contexto& ctx, rede::Conexao& conexao) {
    while (ctx.esperar(conexao.tempos().intervaloPing)) {
        if (!conexao.ping(ctx)) {
            conexao.derrubar();
            return;
        }
    }
}

// `manterVivo_` is the last member, so its thread starts after the members it uses are built.
ConexaoViva::ConexaoViva(std::shared_ptr<rede::Conexao> conexao, nucleo::Contexto ctx,
                         nucleo::Cancelador cancelar)
    : conexao_(std::move(conexao)),
      ctx_(std::move(ctx)),
      cancelar_(std::move(cancelar)),
      manterVivo_([this] { manterVivoAgente(ctx_, *conexao_); }) {}

ConexaoViva::~ConexaoViva() {
    // Cancelling must come before the join, which would otherwise wait until a ping failed.
    cancelar_();
    manterVivo_.join();
    conexao_->derrubar();
}

}  // namespace agente
