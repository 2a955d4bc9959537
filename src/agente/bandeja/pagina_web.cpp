#include "agente/bandeja/pagina_web.hpp"

#include <array>

#include "agente/bandeja/arquivos_ui.hpp"
#include "agente/bandeja/modelo_html.hpp"
#include "agente/produto.hpp"

namespace agente {
namespace {

constexpr std::array<std::string_view, 2> camposPagina{"Logo", "Versao"};

// The embedded template, parsed on first use; the build already refuses one that does not parse.
const nucleo::Resultado<ModeloHTML>& modeloPagina() {
    static const nucleo::Resultado<ModeloHTML> modelo =
        ModeloHTML::analisar(arquivoUI("ui/pagina.html").value_or(""), camposPagina);
    return modelo;
}

}  // namespace

nucleo::Resultado<std::string> paginaDoPainel() {
    const auto& modelo = modeloPagina();
    if (!modelo) return nucleo::falha(modelo.error());
    const auto logo = arquivoUI("ui/logo.svg");
    if (!logo) return nucleo::falha(nucleo::Erro("ui/logo.svg não está embutido no programa"));
    const std::array<ValorHTML, 2> valores{ValorHTML{*logo, true}, ValorHTML{versao, false}};
    return modelo->preencher(valores);
}

}  // namespace agente
