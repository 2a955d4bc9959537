// Linux: AES-256-GCM under a 32-byte key made once per computer and readable by root only. A sealed
// secret is the 12-byte nonce, the ciphertext and the 16-byte tag.
#include "plataforma/segredo.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>

#include "nucleo/formatacao.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/linux/descritor.hpp"

namespace plataforma {
namespace {

constexpr size_t kTamanhoChave = 32;
constexpr size_t kTamanhoNonce = 12;
constexpr size_t kTamanhoEtiqueta = 16;
constexpr const char* kNomeArquivoChave = "chave-do-computador";

using Chave = std::array<std::uint8_t, kTamanhoChave>;
using Cifra = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// The error of `lerArquivo` passes on unchanged, because `chaveDoComputador` searches it for
// `ArquivoInexistente`. A file of any length but 32 bytes is refused whole, never cut or padded
// into a key.
nucleo::Resultado<Chave> lerChave(const std::filesystem::path& caminho) {
    auto conteudo = lerArquivo(caminho);
    if (!conteudo) return nucleo::falha(conteudo.error());
    if (conteudo->size() != kTamanhoChave) {
        return nucleo::falha(
            nucleo::erroF("chave do computador em %s tem tamanho inválido", textoCaminho(caminho)));
    }
    Chave k;
    std::memcpy(k.data(), conteudo->data(), kTamanhoChave);
    return k;
}

// The computer's key, made on first use. Exclusive creation makes one key win when two processes race.
nucleo::Resultado<Chave> chaveDoComputador(const std::filesystem::path& pasta, bool criar) {
    const std::filesystem::path caminho = pasta / kNomeArquivoChave;
    auto existente = lerChave(caminho);
    // Only a missing file leads on to creation, and only with `criar`. An unreadable or
    // wrong-sized file returns its error, since a new key could not open what the old one sealed.
    if (existente || !criar || existente.error().procurar<ArquivoInexistente>() == nullptr) return existente;
    if (auto r = criarPastas(pasta, 0700); !r) return nucleo::falha(r.error());
    Chave nova;
    if (RAND_bytes(nova.data(), static_cast<int>(nova.size())) != 1) {
        return nucleo::falha(nucleo::Erro("gerador aleatório indisponível"));
    }
    // Mode 0400 binds later opens; this descriptor can still write.
    const Descritor fd(open(caminho.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0400));
    // Another process created the file after the read above: its key is the one to use, and `nova`
    // is dropped.
    if (!fd.aberto() && errno == EEXIST) return lerChave(caminho);
    if (!fd.aberto())
        return nucleo::falha(nucleo::erroF("criar %s: %s", textoCaminho(caminho), std::strerror(errno)));
    // A short write counts as failure, and the key is flushed to disk before anything is sealed
    // with it.
    const bool completo =
        write(fd.fd(), nova.data(), nova.size()) == static_cast<ssize_t>(nova.size()) && fsync(fd.fd()) == 0;
    if (!completo) {
        // A partial file left here would be refused for its size on later calls, and its presence
        // would stop a new key from being made.
        unlink(caminho.c_str());
        return nucleo::falha(nucleo::erroF("gravar %s: %s", textoCaminho(caminho), std::strerror(errno)));
    }
    return nova;
}

nucleo::Erro erroCifra() {
    return nucleo::Erro("falha na cifra AES-256-GCM");
}

}  // namespace

// Five bytes of `dados` give 12 + 5 + 16 = 33: nonce at 0 to 11, ciphertext at 12 to 16, tag at 17
// to 32.
nucleo::Resultado<std::vector<std::uint8_t>> protegerSegredo(std::span<const std::uint8_t> dados,
                                                             const std::filesystem::path& pastaDados) {
    auto chave = chaveDoComputador(pastaDados, true);
    if (!chave) return nucleo::falha(chave.error());
    std::vector<std::uint8_t> selado(kTamanhoNonce + dados.size() + kTamanhoEtiqueta);
    // GCM must not repeat a nonce under one key, so each call draws a new one. It is stored in
    // clear, as opening needs it.
    if (RAND_bytes(selado.data(), kTamanhoNonce) != 1)
        return nucleo::falha(nucleo::Erro("gerador aleatório indisponível"));
    Cifra c(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int n = 0;
    std::uint8_t* saida = selado.data() + kTamanhoNonce;
    // GCM's ciphertext is as long as its input and the final step adds no bytes, but that step
    // must come before the tag is read. It also overwrites `n`, so the tag's place is counted from
    // `dados.size()`.
    if (!c || EVP_EncryptInit_ex(c.get(), EVP_aes_256_gcm(), nullptr, chave->data(), selado.data()) != 1 ||
        EVP_EncryptUpdate(c.get(), saida, &n, dados.data(), static_cast<int>(dados.size())) != 1 ||
        EVP_EncryptFinal_ex(c.get(), saida + n, &n) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.get(), EVP_CTRL_GCM_GET_TAG, kTamanhoEtiqueta, saida + dados.size()) != 1) {
        return nucleo::falha(erroCifra());
    }
    return selado;
}

nucleo::Resultado<std::vector<std::uint8_t>> abrirSegredo(std::span<const std::uint8_t> dados,
                                                          const std::filesystem::path& pastaDados) {
    // Keeps the subtraction below from wrapping around. Exactly 28 bytes is a sealed empty secret.
    if (dados.size() < kTamanhoNonce + kTamanhoEtiqueta)
        return nucleo::falha(nucleo::Erro("segredo truncado"));
    // No key is created here: a new one could not open an existing secret.
    auto chave = chaveDoComputador(pastaDados, false);
    if (!chave) return nucleo::falha(chave.error());
    const size_t tamanho = dados.size() - kTamanhoNonce - kTamanhoEtiqueta;
    std::vector<std::uint8_t> aberto(tamanho);
    std::array<std::uint8_t, kTamanhoEtiqueta> etiqueta;
    // Copied because OpenSSL takes the tag through a non-const pointer.
    std::memcpy(etiqueta.data(), dados.data() + kTamanhoNonce + tamanho, kTamanhoEtiqueta);
    Cifra c(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int n = 0;
    std::uint8_t fim[16];
    if (!c || EVP_DecryptInit_ex(c.get(), EVP_aes_256_gcm(), nullptr, chave->data(), dados.data()) != 1 ||
        EVP_DecryptUpdate(c.get(), aberto.data(), &n, dados.data() + kTamanhoNonce,
                          static_cast<int>(tamanho)) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.get(), EVP_CTRL_GCM_SET_TAG, kTamanhoEtiqueta, etiqueta.data()) != 1) {
        return nucleo::falha(erroCifra());
    }
    // The tag is checked only here, so `aberto` must not be used before this succeeds. Altered
    // bytes fail just as another key does.
    if (EVP_DecryptFinal_ex(c.get(), fim, &n) != 1) {
        return nucleo::falha(nucleo::Erro("o segredo não foi selado com a chave deste computador"));
    }
    return aberto;
}

}  // namespace plataforma
