#include "agente/ligacao/explicacao.hpp"

#include <gtest/gtest.h>

#include <boost/asio/error.hpp>

#include "nucleo/contexto.hpp"
#include "nucleo/formatacao.hpp"
#include "plataforma/rede.hpp"
#include "plataforma/textos_sistema.hpp"

namespace {

const char* const url = "wss://servidor:8443/agente";

TEST(ExplicarErroConexao, RegrasEmOrdem) {
    namespace ae = boost::asio::error;
    const std::string dns =
        "o endereço do servidor em wss://servidor:8443/agente não foi encontrado (DNS): confira a URL e a "
        "internet do PC";
    const std::string porta =
        "o servidor em wss://servidor:8443/agente não respondeu (porta fechada): confira a URL e a porta; o "
        "servidor "
        "de biometria pode estar fora do ar";
    // The clock is the system's (Windows pins its words in tls_windows_test, Linux in the report's test).
    const std::string certificado = std::string("o certificado HTTPS do servidor não foi aceito: confira ") +
                                    plataforma::textosSistema().relogio +
                                    " e se a URL é a do Tavrino (wss://)";
    const std::string caminho =
        "o servidor em wss://servidor:8443/agente respondeu, mas não é o de biometria (caminho errado): use "
        "a URL "
        "exata informada no Tavrino";
    const std::string tempo =
        "tempo esgotado ao falar com wss://servidor:8443/agente: firewall, antivírus ou proxy da rede pode "
        "estar "
        "bloqueando a saída";
    struct Caso {
        const char* nome;
        nucleo::Erro erro;
        std::string esperada;
    };
    const Caso casos[] = {
        {"dns", plataforma::erroDeRede("resolver", ae::host_not_found), dns},
        {"dns temporario embrulhado",
         nucleo::erroF("discar: %w", plataforma::erroDeRede("resolver", ae::host_not_found_try_again)), dns},
        {"recusada", plataforma::erroDeRede("conectar", ae::connection_refused), porta},
        {"texto connection refused", nucleo::Erro("dial tcp: connection refused"), porta},
        {"texto do Windows",
         nucleo::Erro("No connection could be made because the target machine actively refused it."), porta},
        {"certificado", nucleo::Erro("handshake TLS: certificate verify failed"), certificado},
        {"x509", nucleo::Erro("x509: unknown authority"), certificado},
        {"certificado antes do 101", nucleo::Erro("certificate e status code 101"), certificado},
        {"404", nucleo::Erro("o servidor respondeu HTTP 404 (esperado status code 101)"), caminho},
        {"prazo do contexto", nucleo::erroF("abrir: %w", nucleo::errPrazoExcedido()), tempo},
        {"tempo da rede", plataforma::erroDeRede("conectar", ae::timed_out), tempo},
        {"fechamento 4000", nucleo::Erro("o servidor fechou a conexão: status 4000, motivo \"x\""),
         "falha ao conectar em wss://servidor:8443/agente: o servidor fechou a conexão: status 4000, motivo "
         "\"x\""},
        {"cancelado nao e tempo", nucleo::errCancelado(),
         "falha ao conectar em wss://servidor:8443/agente: context canceled"},
        {"Connection refused com maiuscula sem tipo", nucleo::Erro("Connection refused"),
         "falha ao conectar em wss://servidor:8443/agente: Connection refused"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(agente::explicarErroConexao(c.erro, url), c.esperada) << c.nome;
}

// A refusal that carries the TLS layer's reason (Linux) is told by that reason, in words that name no
// operating system; the one without it keeps the sentence above.
TEST(ExplicarErroConexao, CertificadoPeloMotivo) {
    using plataforma::MotivoCertificado;
    struct Caso {
        MotivoCertificado motivo;
        std::string esperada;
    };
    const Caso casos[] = {
        {MotivoCertificado::vencido,
         "o certificado HTTPS do servidor está vencido: confira a data e a hora do computador; se estiverem "
         "certas, o certificado do servidor precisa ser renovado"},
        {MotivoCertificado::aindaNaoValido,
         "o certificado HTTPS do servidor ainda não vale na data deste computador: confira a data e a "
         "hora do computador"},
        {MotivoCertificado::deOutroNome,
         "o certificado HTTPS do servidor não é do endereço em wss://servidor:8443/agente: confira se a "
         "URL é a do Tavrino (wss://)"},
        {MotivoCertificado::autoridadeDesconhecida,
         "o certificado HTTPS do servidor foi emitido por uma autoridade que este computador não reconhece: "
         "confira se a URL é a do Tavrino (wss://) e se um proxy ou antivírus da rede intercepta as conexões "
         "HTTPS"},
        {MotivoCertificado::revogado,
         "o certificado HTTPS do servidor foi revogado: confira se a URL é a do Tavrino (wss://)"},
        {MotivoCertificado::outro,
         "o certificado HTTPS do servidor não foi aceito (motivo da biblioteca): confira a data e a hora do "
         "computador e se a URL é a do Tavrino (wss://)"},
    };
    for (const auto& c : casos) {
        const nucleo::Erro recusa = nucleo::Erro::comCarga(
            "handshake TLS com servidor: certificate verify failed (certificate: motivo da biblioteca)",
            plataforma::CertificadoRecusado{c.motivo, "motivo da biblioteca"});
        const std::string frase = agente::explicarErroConexao(nucleo::erroF("discar: %w", recusa), url);
        EXPECT_EQ(frase, c.esperada);
        EXPECT_EQ(frase.find("Windows"), std::string::npos) << frase;
    }
}

// The sentences show the address without its user and password.
TEST(ExplicarErroConexao, EnderecoSemCredenciais) {
    namespace ae = boost::asio::error;
    EXPECT_EQ(
        agente::explicarErroConexao(plataforma::erroDeRede("resolver", ae::host_not_found),
                                    "wss://ana:s3nha@servidor/agente"),
        "o endereço do servidor em wss://***@servidor/agente não foi encontrado (DNS): confira a URL e a "
        "internet do PC");
}

}  // namespace
