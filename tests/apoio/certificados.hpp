// Certificates made at test time (OpenSSL): a test certificate authority and server certificates
// signed by it, in PEM.
#pragma once

#include <string>
#include <vector>

namespace teste {

struct ParPEM {
    std::string certificado;
    std::string chave;
};

// When a certificate is valid, in seconds from now: by default from an hour ago to a day ahead.
struct Vigencia {
    long inicio = -3600;
    long fim = 86400;
};

ParPEM criarAutoridade(const std::string& nome);
// A server certificate for these DNS names and IP addresses, signed by `autoridade`.
ParPEM criarCertificadoServidor(const ParPEM& autoridade, const std::vector<std::string>& nomes,
                                const std::vector<std::string>& ips, Vigencia vigencia = {});

}  // namespace teste
