// The errors the pieces of a WebSocket connection with the server report in common.
#pragma once

#include <boost/system/error_code.hpp>
#include <string>
#include <string_view>

#include "nucleo/erro.hpp"

namespace rede {

// A limit ran out: the error carries `FalhaRede::tempoEsgotado`.
nucleo::Erro tempoEsgotado(std::string texto);

// "<oQue> na conexão com o servidor", with what the network failure `ec` was.
nucleo::Erro erroNaConexao(std::string_view oQue, const boost::system::error_code& ec);

}  // namespace rede
