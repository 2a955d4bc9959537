// Network errors typed by kind, so that explanations do not depend on the system's wording, and the
// local address through which a host is reached.
#pragma once

#include <boost/system/error_code.hpp>
#include <string>
#include <string_view>

#include "nucleo/erro.hpp"

namespace plataforma {

// Kinds of network failure that users are told about in their own words.
enum class FalhaRede { nomeNaoEncontrado, conexaoRecusada, tempoEsgotado };

// Why the TLS layer refused the server's certificate, where it tells (Linux; on Windows the refusal
// carries no such payload).
enum class MotivoCertificado {
    vencido,
    aindaNaoValido,
    deOutroNome,
    autoridadeDesconhecida,
    revogado,
    outro
};

// Payload of a handshake error whose certificate verification failed.
struct CertificadoRecusado {
    MotivoCertificado motivo = MotivoCertificado::outro;
    std::string descricao;  // the TLS library's own words for the reason
};

// "mensagem: the system's text", carrying its kind when the code is one of the kinds above.
nucleo::Erro erroDeRede(std::string_view mensagem, const boost::system::error_code& ec);

// The local IP address the system would use to reach `host` on `porta` (a UDP socket connected
// without sending anything), in text form; empty when there is no route or the name does not resolve.
std::string enderecoLocalPara(const std::string& host, const std::string& porta);

}  // namespace plataforma
