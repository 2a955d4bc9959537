/*
 * Opens the window module through abrirModulo and gives its exported symbol the type FuncoesTela;
 * moduloTela does this once for the running executable.
 */
#include "plataforma/linux/modulo_tela.hpp"

#include "plataforma/linux/modulo.hpp"
#include "plataforma/processo.hpp"

namespace plataforma {

nucleo::Resultado<const FuncoesTela*> abrirModuloTela(const std::filesystem::path& executavel) {
    static constexpr DescricaoModulo kModulo{
        kArquivoModuloTela, kSimboloModuloTela, "módulo gráfico",
        "instale o GTK 3 e o ícone de status (sudo apt install libgtk-3-0 libayatana-appindicator3-1)"};
    auto simbolo = abrirModulo(executavel, kModulo);
    if (!simbolo) return nucleo::falha(simbolo.error());
    // The symbol is the table itself, so its address is cast and not called.
    return static_cast<const FuncoesTela*>(*simbolo);
}

nucleo::Resultado<const FuncoesTela*> moduloTela() {
    // Initialised once, even when several threads call together. A failure is kept too: a module
    // installed afterwards is found only by a new process.
    static const nucleo::Resultado<const FuncoesTela*> modulo =
        []() -> nucleo::Resultado<const FuncoesTela*> {
        auto executavel = caminhoDoExecutavel();
        if (!executavel) return nucleo::falha(executavel.error());
        return abrirModuloTela(*executavel);
    }();
    return modulo;
}

}  // namespace plataforma
