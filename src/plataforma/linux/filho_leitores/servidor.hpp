// The readers' process side of the conversation: answers the station's requests with `leitores` until
// the station closes the socket.
#pragma once

#include "nucleo/erro.hpp"
#include "plataforma/leitores.hpp"
#include "plataforma/linux/descritor.hpp"

namespace plataforma::filho {

// Says `pronto`, then answers each request in turn. A capture runs on a thread of its own, so that a
// `cancelar` that arrives meanwhile reaches it. Returns the process's exit code: 0 when the station
// closed the socket, 1 when the conversation broke.
int servirLeitores(Descritor socket, const Leitores& leitores);

// For a process that cannot serve (its module would not load): says why as the answer to everything,
// until the station closes the socket. Returns the exit code, 1.
int recusarLeitores(Descritor socket, const nucleo::Erro& porque);

}  // namespace plataforma::filho
