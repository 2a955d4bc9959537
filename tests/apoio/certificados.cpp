#include "certificados.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace teste {
namespace {

template <class T, void (*Liberar)(T*)>
struct Liberador {
    void operator()(T* p) const { Liberar(p); }
};
using Chave = std::unique_ptr<EVP_PKEY, Liberador<EVP_PKEY, EVP_PKEY_free>>;
using Certificado = std::unique_ptr<X509, Liberador<X509, X509_free>>;
using Memoria = std::unique_ptr<BIO, Liberador<BIO, BIO_free_all>>;

void exigir(bool ok, const char* oQue) {
    if (!ok) throw std::runtime_error(oQue);
}

std::string emPEM(auto escrever) {
    Memoria m(BIO_new(BIO_s_mem()));
    exigir(escrever(m.get()) == 1, "PEM");
    char* dados = nullptr;
    const long n = BIO_get_mem_data(m.get(), &dados);
    return std::string(dados, static_cast<std::size_t>(n));
}

Chave lerChave(const std::string& pem) {
    Memoria m(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    return Chave(PEM_read_bio_PrivateKey(m.get(), nullptr, nullptr, nullptr));
}

Certificado lerCertificado(const std::string& pem) {
    Memoria m(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    return Certificado(PEM_read_bio_X509(m.get(), nullptr, nullptr, nullptr));
}

void extensao(X509* c, X509* emissor, int nid, const std::string& valor) {
    X509V3_CTX v3;
    X509V3_set_ctx_nodb(&v3);
    X509V3_set_ctx(&v3, emissor, c, nullptr, nullptr, 0);
    X509_EXTENSION* e = X509V3_EXT_conf_nid(nullptr, &v3, nid, valor.c_str());
    exigir(e != nullptr, "extensão");
    X509_add_ext(c, e, -1);
    X509_EXTENSION_free(e);
}

ParPEM emitir(const std::string& nome, const ParPEM* autoridade, const std::string& nomesAlternativos,
              Vigencia vigencia) {
    static long serie = 1;
    Chave chave(EVP_EC_gen("P-256"));
    exigir(chave != nullptr, "chave");
    Certificado c(X509_new());
    X509_set_version(c.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(c.get()), serie++);
    X509_gmtime_adj(X509_getm_notBefore(c.get()), vigencia.inicio);
    X509_gmtime_adj(X509_getm_notAfter(c.get()), vigencia.fim);
    X509_set_pubkey(c.get(), chave.get());
    X509_NAME_add_entry_by_txt(X509_get_subject_name(c.get()), "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(nome.c_str()), -1, -1, 0);
    Certificado emissor = autoridade ? lerCertificado(autoridade->certificado) : nullptr;
    Chave chaveEmissor = autoridade ? lerChave(autoridade->chave) : nullptr;
    X509* quemEmite = emissor ? emissor.get() : c.get();
    X509_set_issuer_name(c.get(), X509_get_subject_name(quemEmite));
    if (autoridade) {
        extensao(c.get(), quemEmite, NID_basic_constraints, "critical,CA:FALSE");
        extensao(c.get(), quemEmite, NID_key_usage, "critical,digitalSignature");
        extensao(c.get(), quemEmite, NID_ext_key_usage, "serverAuth");
        extensao(c.get(), quemEmite, NID_subject_alt_name, nomesAlternativos);
    } else {
        extensao(c.get(), quemEmite, NID_basic_constraints, "critical,CA:TRUE");
        extensao(c.get(), quemEmite, NID_key_usage, "critical,keyCertSign,cRLSign");
        extensao(c.get(), quemEmite, NID_subject_key_identifier, "hash");
    }
    exigir(X509_sign(c.get(), chaveEmissor ? chaveEmissor.get() : chave.get(), EVP_sha256()) > 0,
           "assinatura");
    return {emPEM([&](BIO* b) { return PEM_write_bio_X509(b, c.get()); }), emPEM([&](BIO* b) {
                return PEM_write_bio_PrivateKey(b, chave.get(), nullptr, nullptr, 0, nullptr, nullptr);
            })};
}

}  // namespace

ParPEM criarAutoridade(const std::string& nome) {
    return emitir(nome, nullptr, {}, {});
}

ParPEM criarCertificadoServidor(const ParPEM& autoridade, const std::vector<std::string>& nomes,
                                const std::vector<std::string>& ips, Vigencia vigencia) {
    std::string alternativos;
    for (const auto& n : nomes)
        alternativos += (alternativos.empty() ? "DNS:" : ",DNS:") + n;
    for (const auto& ip : ips)
        alternativos += (alternativos.empty() ? "IP:" : ",IP:") + ip;
    return emitir(nomes.empty() ? ips.front() : nomes.front(), &autoridade, alternativos, vigencia);
}

}  // namespace teste
