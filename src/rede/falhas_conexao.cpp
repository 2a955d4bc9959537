#include "rede/falhas_conexao.hpp"

#include "nucleo/formatacao.hpp"
#include "plataforma/rede.hpp"

namespace rede {

nucleo::Erro tempoEsgotado(std::string texto) {
    return nucleo::Erro::comCarga(std::move(texto), plataforma::FalhaRede::tempoEsgotado);
}

nucleo::Erro erroNaConexao(std::string_view oQue, const boost::system::error_code& ec) {
    return plataforma::erroDeRede(nucleo::formatar("%s na conexão com o servidor", oQue), ec);
}

}  // namespace rede
