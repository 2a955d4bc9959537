#include "plataforma/proxy_sistema.hpp"

namespace plataforma {

std::string entradaDaListaProxy(std::string_view lista, bool seguro) {
    const std::string_view esquema = seguro ? "https=" : "http=";
    std::size_t i = 0;
    while (i < lista.size()) {
        const auto fim = lista.find_first_of("; \t", i);
        const std::string_view entrada = lista.substr(i, fim - i);
        if (entrada.starts_with(esquema)) return std::string(entrada.substr(esquema.size()));
        if (!entrada.empty() && entrada.find('=') == std::string_view::npos) return std::string(entrada);
        if (fim == std::string_view::npos) break;
        i = fim + 1;
    }
    return {};
}

}  // namespace plataforma
