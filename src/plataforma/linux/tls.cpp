// TLS on Linux: OpenSSL through Asio, with the default trust store (which honours SSL_CERT_FILE and
// SSL_CERT_DIR) and the host name or IP address checked by OpenSSL's own verification.
#include "plataforma/tls.hpp"

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <boost/asio/ssl.hpp>

#include "nucleo/formatacao.hpp"
#include "plataforma/rede.hpp"

namespace plataforma {
namespace {

namespace ssl = boost::asio::ssl;

// Builds the settings each connection starts from. The context is returned by value, and
// set_default_verify_paths throws when the store cannot be set up, so that failure surfaces while
// the transport is being constructed.
ssl::context contextoCliente() {
    ssl::context c(ssl::context::tls_client);
    SSL_CTX_set_min_proto_version(c.native_handle(), TLS1_2_VERSION);
    c.set_default_verify_paths();
    // A TLS client does not check the peer by default: without this line a handshake would succeed
    // even with a certificate whose chain does not verify.
    c.set_verify_mode(ssl::verify_peer);
    return c;
}

// Expects a code other than X509_V_OK, which erroDoHandshake filters out first; here it would come
// out as `outro`. Several OpenSSL codes share one reason: a self-signed certificate and a missing
// issuer both end as autoridadeDesconhecida.
MotivoCertificado motivoDaVerificacao(long verificacao) {
    switch (verificacao) {
        case X509_V_ERR_CERT_HAS_EXPIRED:
            return MotivoCertificado::vencido;
        case X509_V_ERR_CERT_NOT_YET_VALID:
            return MotivoCertificado::aindaNaoValido;
        case X509_V_ERR_HOSTNAME_MISMATCH:
        case X509_V_ERR_IP_ADDRESS_MISMATCH:
            return MotivoCertificado::deOutroNome;
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        case X509_V_ERR_CERT_UNTRUSTED:
            return MotivoCertificado::autoridadeDesconhecida;
        case X509_V_ERR_CERT_REVOKED:
            return MotivoCertificado::revogado;
        default:
            return MotivoCertificado::outro;
    }
}

bool enderecoIP(const std::string& nome) {
    boost::system::error_code ec;
    boost::asio::ip::make_address(nome, ec);
    return !ec;
}

// The client context comes first: the stream refers to it.
struct ContextoCliente {
    ssl::context contexto = contextoCliente();
};

// The context is a base and not a member because bases are built in the order listed, before any
// member: `contexto` exists when TransporteAsio receives it, and is destroyed after the stream.
class TransporteOpenSSL final : private ContextoCliente,
                                public TransporteAsio<ssl::stream<boost::asio::ip::tcp::socket>> {
  public:
    TransporteOpenSSL(boost::asio::ip::tcp::socket s, std::string nome)
        : TransporteAsio(std::move(s), contexto), nome_(std::move(nome)) {}

    void iniciar(ProntoTransporte pronto) override {
        SSL* ssl = fluxo_.native_handle();
        // The parameters still belong to `ssl` and are not freed here. They must be set before the
        // handshake, which reads them while it verifies the certificate.
        X509_VERIFY_PARAM* parametros = SSL_get0_param(ssl);
        // "*.example.com" still matches a host; a pattern such as "w*.example.com" does not.
        X509_VERIFY_PARAM_set_hostflags(parametros, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        if (enderecoIP(nome_)) {
            X509_VERIFY_PARAM_set1_ip_asc(parametros, nome_.c_str());
        } else {
            // Server name indication carries host names, not addresses, so only this branch sends
            // it. It lets a server with several sites choose the certificate that the next line's
            // check expects.
            SSL_set_tlsext_host_name(ssl, nome_.c_str());
            X509_VERIFY_PARAM_set1_host(parametros, nome_.c_str(), nome_.size());
        }
        // The handler keeps `this`, so the transport has to stay alive until the handshake
        // completes.
        fluxo_.async_handshake(ssl::stream_base::client,
                               [this, p = std::move(pronto)](const boost::system::error_code& ec) mutable {
                                   if (!ec) return p({});
                                   p(nucleo::falha(erroDoHandshake(ec)));
                               });
    }

  private:
    // OpenSSL's reason ("certificate verify failed") and, for a refused certificate, why it was refused,
    // in words and as a payload.
    nucleo::Erro erroDoHandshake(const boost::system::error_code& ec) {
        // The result stays in the SSL object after the failure. X509_V_OK means the certificate
        // was not the cause, for example when the connection dropped, and the error then goes out
        // without a CertificadoRecusado.
        const long verificacao = SSL_get_verify_result(fluxo_.native_handle());
        const std::string mensagem = nucleo::formatar("handshake TLS com %s", nome_);
        if (verificacao == X509_V_OK) return erroDeRede(mensagem, ec);
        CertificadoRecusado recusado{motivoDaVerificacao(verificacao),
                                     X509_verify_cert_error_string(verificacao)};
        const nucleo::Erro rede =
            erroDeRede(mensagem + nucleo::formatar(" (certificate: %s)", recusado.descricao), ec);
        // `recusado` is moved only here, after its description went into the message above.
        return nucleo::Erro::comCarga(rede.mensagem(), std::move(recusado));
    }

    std::string nome_;
};

}  // namespace

std::unique_ptr<Transporte> criarTLS(boost::asio::ip::tcp::socket soquete, std::string nomeServidor) {
    return std::make_unique<TransporteOpenSSL>(std::move(soquete), std::move(nomeServidor));
}

}  // namespace plataforma
