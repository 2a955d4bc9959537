#include "agente/config/configuracao.hpp"

#include "agente/config/arquivo_posto.hpp"
#include "nucleo/formatacao.hpp"
#include "nucleo/texto.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/segredo.hpp"

namespace agente {
namespace {

std::string primeiroNaoVazio(std::initializer_list<const std::string*> candidatos) {
    for (const std::string* c : candidatos) {
        if (std::string v = nucleo::aparar(*c); !v.empty()) return v;
    }
    return {};
}

nucleo::Erro erroCorrompido(const std::filesystem::path& caminho) {
    return nucleo::erroF("%s corrompido: rode \"connector-tavrino configurar\" de novo",
                         plataforma::textoCaminho(caminho));
}

// The file as it is now, token still sealed; nothing when it is missing, unreadable or damaged.
std::optional<ArquivoPosto> arquivoGravado(const std::filesystem::path& caminho) {
    const auto texto = plataforma::lerArquivo(caminho);
    return texto ? lerArquivoPosto(*texto) : std::nullopt;
}

nucleo::Status gravar(const std::filesystem::path& caminho, const ArquivoPosto& arquivo) {
    if (auto r = plataforma::criarPastas(caminho.parent_path(), 0700); !r) return r;
    if (auto r = plataforma::gravarArquivoProtegido(caminho, escreverArquivoPosto(arquivo),
                                                    plataforma::Protecao::arquivoPosto);
        !r) {
        return r;
    }
    return plataforma::aplicarACL(caminho, plataforma::Protecao::arquivoPosto);
}

}  // namespace

std::filesystem::path pastaDados() {
    return plataforma::pastaDoConector();
}

std::filesystem::path caminhoConfigPosto() {
    return pastaDados() / "posto.json";
}

nucleo::Resultado<ConfigPosto> lerConfigPosto(const std::filesystem::path& caminho) {
    auto texto = plataforma::lerArquivo(caminho);
    if (!texto) {
        if (texto.error().procurar<plataforma::ArquivoInexistente>() != nullptr) return ConfigPosto{};
        return nucleo::falha(texto.error());
    }
    const nucleo::Erro corrompido = erroCorrompido(caminho);
    const auto arquivo = lerArquivoPosto(*texto);
    if (!arquivo) return nucleo::falha(corrompido);
    if (arquivo->tokenCifrado.empty()) return ConfigPosto{arquivo->url, "", arquivo->leitor};
    const auto token = plataforma::abrirSegredo(arquivo->tokenCifrado, caminho.parent_path());
    if (!token) {
        return nucleo::falha(
            nucleo::Erro("token salvo não pôde ser lido neste PC (arquivo copiado de outra máquina?): rode "
                         "\"connector-tavrino "
                         "configurar\" de novo"));
    }
    return ConfigPosto{arquivo->url, std::string(token->begin(), token->end()), arquivo->leitor};
}

nucleo::Status salvarConfigPosto(const std::filesystem::path& caminho, const std::string& url,
                                 const std::string& token) {
    ArquivoPosto arquivo{url, {}, arquivoGravado(caminho).value_or(ArquivoPosto{}).leitor};
    if (!token.empty()) {
        const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(token.data()),
                                                  token.size());
        auto cifrado = plataforma::protegerSegredo(bytes, caminho.parent_path());
        if (!cifrado) return nucleo::falha(cifrado.error());
        arquivo.tokenCifrado = std::move(*cifrado);
    }
    return gravar(caminho, arquivo);
}

nucleo::Status salvarLeitorDoPosto(const std::filesystem::path& caminho, const std::string& leitor) {
    auto texto = plataforma::lerArquivo(caminho);
    ArquivoPosto arquivo;
    if (texto) {
        auto lido = lerArquivoPosto(*texto);
        if (!lido) return nucleo::falha(erroCorrompido(caminho));
        arquivo = std::move(*lido);
    } else if (texto.error().procurar<plataforma::ArquivoInexistente>() == nullptr) {
        return nucleo::falha(texto.error());
    }
    arquivo.leitor = leitor;
    return gravar(caminho, arquivo);
}

ConfigPosto resolverConfig(const std::string& urlLinha, const std::string& tokenLinha,
                           const std::string& urlAmbiente, const std::string& tokenAmbiente,
                           const std::string& urlArquivo, const std::string& tokenArquivo,
                           const std::string& urlPadrao) {
    return ConfigPosto{primeiroNaoVazio({&urlLinha, &urlAmbiente, &urlArquivo, &urlPadrao}),
                       primeiroNaoVazio({&tokenLinha, &tokenAmbiente, &tokenArquivo})};
}

ConfigEfetiva configuracaoEfetiva(const std::string& urlLinha, const std::string& tokenLinha) {
    ConfigEfetiva r;
    const auto arquivo = lerConfigPosto(caminhoConfigPosto());
    ConfigPosto doArquivo;
    if (arquivo) {
        doArquivo = *arquivo;
    } else {
        r.erroArquivo = arquivo.error();
    }
    r.config = resolverConfig(
        urlLinha, tokenLinha, plataforma::variavelAmbiente("BIOMETRIA_SERVIDOR_URL").value_or(""),
        plataforma::variavelAmbiente("BIOMETRIA_POSTO_TOKEN").value_or(""), doArquivo.url, doArquivo.token);
    r.config.leitor = doArquivo.leitor;
    return r;
}

}  // namespace agente
