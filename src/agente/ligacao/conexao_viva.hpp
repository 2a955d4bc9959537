// A connection in use by a session or a pairing attempt: its keep-alive task runs under the given
// context until the end of the scope, which cancels that context, waits for the task and drops the
// connection without a close frame.
#pragma once

#include <memory>
#include <thread>

#include "rede/websocket.hpp"

namespace agente {

// Pings every interval of the connection until the context ends or a ping fails; a failed ping drops
// the connection, so that the reader fails next.
void manterVivoAgente(const nucleo::Contexto& ctx, rede::Conexao& conexao);

class ConexaoViva {
  public:
    ConexaoViva(std::shared_ptr<rede::Conexao> conexao, nucleo::Contexto ctx, nucleo::Cancelador cancelar);
    ~ConexaoViva();
    ConexaoViva(const ConexaoViva&) = delete;
    ConexaoViva& operator=(const ConexaoViva&) = delete;

  private:
    std::shared_ptr<rede::Conexao> conexao_;
    nucleo::Contexto ctx_;
    nucleo::Cancelador cancelar_;
    std::thread manterVivo_;
};

}  // namespace agente
