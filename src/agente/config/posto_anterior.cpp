#include "agente/config/posto_anterior.hpp"

#include <filesystem>
#include <system_error>

#include "agente/config/configuracao.hpp"
#include "nucleo/formatacao.hpp"
#include "plataforma/arquivos.hpp"

namespace agente {
namespace {

std::filesystem::path caminhoCopia() {
    return caminhoConfigPosto().concat(".anterior");
}

std::filesystem::path caminhoMarcaSemPosto() {
    return caminhoConfigPosto().concat(".ausente");
}

nucleo::Status apagar(const std::filesystem::path& caminho) {
    std::error_code ec;
    std::filesystem::remove(caminho, ec);
    if (ec)
        return nucleo::falha(nucleo::erroF("apagar %s: %s", plataforma::textoCaminho(caminho), ec.message()));
    return {};
}

}  // namespace

nucleo::Status guardarPostoAnterior() {
    descartarPostoAnterior();
    const auto posto = caminhoConfigPosto();
    auto conteudo = plataforma::lerArquivo(posto);
    if (!conteudo) {
        if (conteudo.error().procurar<plataforma::ArquivoInexistente>() == nullptr)
            return nucleo::falha(conteudo.error());
        if (auto r = plataforma::criarPastas(posto.parent_path(), 0700); !r) return r;
        return plataforma::gravarArquivoProtegido(caminhoMarcaSemPosto(), "",
                                                  plataforma::Protecao::arquivoPosto);
    }
    // Written as one step: a rollback never finds half a copy.
    return plataforma::gravarArquivoProtegido(caminhoCopia(), *conteudo, plataforma::Protecao::arquivoPosto);
}

nucleo::Status restaurarPostoAnterior() {
    const auto copia = caminhoCopia();
    auto conteudo = plataforma::lerArquivo(copia);
    if (conteudo) {
        if (auto r = plataforma::gravarArquivoProtegido(caminhoConfigPosto(), *conteudo,
                                                        plataforma::Protecao::arquivoPosto);
            !r) {
            return r;
        }
        return apagar(copia);
    }
    if (conteudo.error().procurar<plataforma::ArquivoInexistente>() == nullptr)
        return nucleo::falha(conteudo.error());
    if (!std::filesystem::exists(caminhoMarcaSemPosto())) return {};
    if (auto r = apagar(caminhoConfigPosto()); !r) return r;
    return apagar(caminhoMarcaSemPosto());
}

void descartarPostoAnterior() {
    (void)apagar(caminhoCopia());
    (void)apagar(caminhoMarcaSemPosto());
}

}  // namespace agente
