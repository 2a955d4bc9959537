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

// The file as stored, secrets still sealed; a missing file is an empty one.
nucleo::Resultado<ArquivoPosto> lerArquivoExistente(const std::filesystem::path& caminho) {
    auto texto = plataforma::lerArquivo(caminho);
    if (!texto) {
        if (texto.error().procurar<plataforma::ArquivoInexistente>() != nullptr) return ArquivoPosto{};
        return nucleo::falha(texto.error());
    }
    auto arquivo = lerArquivoPosto(*texto);
    if (!arquivo)
        return nucleo::falha(nucleo::erroF("%s corrompido: rode \"connector-tavrino configurar\" de novo",
                                           plataforma::textoCaminho(caminho)));
    return std::move(*arquivo);
}

// A secret sealed for this computer; nothing to seal for an empty one.
nucleo::Resultado<std::vector<std::uint8_t>> selar(const std::string& texto,
                                                   const std::filesystem::path& caminho) {
    if (texto.empty()) return std::vector<std::uint8_t>{};
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(texto.data()),
                                              texto.size());
    return plataforma::protegerSegredo(bytes, caminho.parent_path());
}

nucleo::Resultado<std::string> abrirTexto(const std::vector<std::uint8_t>& selado,
                                          const std::filesystem::path& caminho) {
    if (selado.empty()) return std::string();
    auto bytes = plataforma::abrirSegredo(selado, caminho.parent_path());
    if (!bytes) return nucleo::falha(bytes.error());
    return std::string(bytes->begin(), bytes->end());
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

// Where the user and password of "esquema://usuario:senha@host:porta" start, and the "@" after them.
struct PosicaoCredenciais {
    std::size_t inicio;
    std::size_t arroba;  // npos when the address has none
};

PosicaoCredenciais posicaoCredenciais(std::string_view proxy) {
    const auto esquema = proxy.find("://");
    const std::size_t inicio = esquema == std::string_view::npos ? 0 : esquema + 3;
    const auto autoridade = proxy.substr(inicio, proxy.find('/', inicio) - inicio);
    const auto arroba = autoridade.rfind('@');
    return {inicio, arroba == std::string_view::npos ? arroba : inicio + arroba};
}

// "http://usuario:senha@host:porta" as "http://host:porta" and "usuario:senha".
std::pair<std::string, std::string> separarCredenciais(const std::string& proxy) {
    const auto [inicio, arroba] = posicaoCredenciais(proxy);
    if (arroba == std::string::npos) return {proxy, ""};
    return {proxy.substr(0, inicio) + proxy.substr(arroba + 1), proxy.substr(inicio, arroba - inicio)};
}

std::string juntarCredenciais(const std::string& endereco, const std::string& credenciais) {
    if (credenciais.empty()) return endereco;
    const std::size_t inicio = posicaoCredenciais(endereco).inicio;
    return endereco.substr(0, inicio) + credenciais + "@" + endereco.substr(inicio);
}

}  // namespace

std::filesystem::path pastaDados() {
    return plataforma::pastaDoConector();
}

std::filesystem::path caminhoConfigPosto() {
    return pastaDados() / "posto.json";
}

nucleo::Resultado<ConfigPosto> lerConfigPosto(const std::filesystem::path& caminho) {
    const auto arquivo = lerArquivoExistente(caminho);
    if (!arquivo) return nucleo::falha(arquivo.error());
    const auto token = abrirTexto(arquivo->tokenCifrado, caminho);
    if (!token) {
        return nucleo::falha(
            nucleo::Erro("token salvo não pôde ser lido neste PC (arquivo copiado de outra máquina?): rode "
                         "\"connector-tavrino "
                         "configurar\" de novo"));
    }
    const auto credenciais = abrirTexto(arquivo->credenciaisProxyCifradas, caminho);
    if (!credenciais) {
        return nucleo::falha(nucleo::Erro(
            "usuário e senha do proxy salvos não puderam ser lidos neste PC (arquivo copiado de outra "
            "máquina?): rode \"connector-tavrino configurar -proxy\" de novo"));
    }
    return ConfigPosto{arquivo->url, *token, arquivo->leitor, juntarCredenciais(arquivo->proxy, *credenciais),
                       arquivo->qualidadeMinima};
}

nucleo::Status salvarConfigPosto(const std::filesystem::path& caminho, const std::string& url,
                                 const std::string& token) {
    // Whatever cannot be read of the file holds no reader nor proxy worth keeping.
    ArquivoPosto arquivo = lerArquivoExistente(caminho).value_or(ArquivoPosto{});
    arquivo.url = url;
    auto cifrado = selar(token, caminho);
    if (!cifrado) return nucleo::falha(cifrado.error());
    arquivo.tokenCifrado = std::move(*cifrado);
    return gravar(caminho, arquivo);
}

nucleo::Status salvarProxyPosto(const std::filesystem::path& caminho, const std::string& proxy) {
    auto arquivo = lerArquivoExistente(caminho);
    if (!arquivo) return nucleo::falha(arquivo.error());
    auto [endereco, credenciais] = separarCredenciais(proxy);
    auto cifradas = selar(credenciais, caminho);
    if (!cifradas) return nucleo::falha(cifradas.error());
    arquivo->proxy = std::move(endereco);
    arquivo->credenciaisProxyCifradas = std::move(*cifradas);
    return gravar(caminho, *arquivo);
}

nucleo::Status salvarLeitorDoPosto(const std::filesystem::path& caminho, const std::string& leitor) {
    auto arquivo = lerArquivoExistente(caminho);
    if (!arquivo) return nucleo::falha(arquivo.error());
    arquivo->leitor = leitor;
    return gravar(caminho, *arquivo);
}

nucleo::Status salvarQualidadeMinimaDoPosto(const std::filesystem::path& caminho, std::optional<int> minimo) {
    auto arquivo = lerArquivoExistente(caminho);
    if (!arquivo) return nucleo::falha(arquivo.error());
    arquivo->qualidadeMinima = minimo;
    return gravar(caminho, *arquivo);
}

ConfigPosto resolverConfig(const CandidatosConfig& c) {
    return ConfigPosto{primeiroNaoVazio({&c.linha.url, &c.ambiente.url, &c.arquivo.url, &c.urlPadrao}),
                       primeiroNaoVazio({&c.linha.token, &c.ambiente.token, &c.arquivo.token})};
}

ConfigEfetiva configuracaoEfetiva(const CandidatoConfig& linha) {
    ConfigEfetiva r;
    const auto arquivo = lerConfigPosto(caminhoConfigPosto());
    ConfigPosto doArquivo;
    if (arquivo) {
        doArquivo = *arquivo;
    } else {
        r.erroArquivo = arquivo.error();
    }
    r.config = resolverConfig(
        {.linha = linha,
         .ambiente = {.url = plataforma::variavelAmbiente("BIOMETRIA_SERVIDOR_URL").value_or(""),
                      .token = plataforma::variavelAmbiente("BIOMETRIA_POSTO_TOKEN").value_or("")},
         .arquivo = {.url = doArquivo.url, .token = doArquivo.token}});
    r.config.leitor = doArquivo.leitor;
    r.config.proxy = doArquivo.proxy;
    r.config.qualidadeMinima = doArquivo.qualidadeMinima;
    return r;
}

}  // namespace agente
