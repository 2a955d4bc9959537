#include "plataforma/linux/modulo_tela.hpp"

#include <dlfcn.h>

#include <system_error>
#include <vector>

#include "nucleo/formatacao.hpp"
#include "plataforma/processo.hpp"

namespace plataforma {

nucleo::Resultado<const FuncoesTela*> abrirModuloTela(const std::filesystem::path& executavel) {
    const std::filesystem::path pasta = executavel.parent_path();
    const std::vector<std::filesystem::path> lugares = {
        pasta / kArquivoModuloTela, pasta.parent_path() / "lib" / "vestrio" / kArquivoModuloTela};
    for (const auto& lugar : lugares) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(lugar, ec)) continue;
        // RTLD_LOCAL: its copy of the project's code and GTK's names stay out of the executable's scope.
        void* modulo = dlopen(lugar.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (modulo == nullptr)
            return nucleo::falha(
                nucleo::erroF("o módulo gráfico %s não pôde ser carregado (%s); instale o GTK 3 e o ícone de "
                              "status (sudo apt "
                              "install libgtk-3-0 libayatana-appindicator3-1) ou reinstale o Vestrio",
                              lugar.string(), dlerror()));
        const auto* funcoes = static_cast<const FuncoesTela*>(dlsym(modulo, kSimboloModuloTela));
        if (funcoes == nullptr) {
            dlclose(modulo);
            return nucleo::falha(nucleo::erroF(
                "%s não é o módulo gráfico desta versão do Vestrio; reinstale o Vestrio", lugar.string()));
        }
        return funcoes;
    }
    return nucleo::falha(nucleo::erroF(
        "o módulo gráfico do Vestrio (%s) não está em %s nem em %s; reinstale o Vestrio", kArquivoModuloTela,
        lugares[0].parent_path().string(), lugares[1].parent_path().string()));
}

nucleo::Resultado<const FuncoesTela*> moduloTela() {
    static const nucleo::Resultado<const FuncoesTela*> modulo =
        []() -> nucleo::Resultado<const FuncoesTela*> {
        auto executavel = caminhoDoExecutavel();
        if (!executavel) return nucleo::falha(executavel.error());
        return abrirModuloTela(*executavel);
    }();
    return modulo;
}

}  // namespace plataforma
