/*
 * Looks for a module's file in two folders, opens the first one found and returns the address of
 * the symbol the description names. On success the library's handle is dropped without dlclose, so
 * the returned address stays valid for the rest of the process.
 */
#include "plataforma/linux/modulo.hpp"

#include <dlfcn.h>

#include <system_error>
#include <vector>

#include "nucleo/formatacao.hpp"

namespace plataforma {

nucleo::Resultado<void*> abrirModulo(const std::filesystem::path& executavel, const DescricaoModulo& m) {
    const std::filesystem::path pasta = executavel.parent_path();
    const std::vector<std::filesystem::path> lugares = {pasta / m.arquivo,
                                                        pasta.parent_path() / "lib" / "vestrio" / m.arquivo};
    for (const auto& lugar : lugares) {
        std::error_code ec;
        // The error_code form does not throw: a folder that cannot be looked into counts as one
        // without the file.
        if (!std::filesystem::is_regular_file(lugar, ec)) continue;
        // RTLD_LOCAL: its copy of the project's code and its libraries' names stay out of the
        // executable's scope.
        void* modulo = dlopen(lugar.c_str(), RTLD_NOW | RTLD_LOCAL);
        // A file that is there but will not load ends the search; the second folder is tried only
        // when the first has no regular file of that name.
        if (modulo == nullptr)
            return nucleo::falha(
                nucleo::erroF("o %s %s não pôde ser carregado (%s); %s ou reinstale o Vestrio", m.nome,
                              lugar.string(), dlerror(), m.instalar));
        void* simbolo = dlsym(modulo, m.simbolo);
        if (simbolo == nullptr) {
            // Nothing from this library has been handed out yet, so it can be closed.
            dlclose(modulo);
            return nucleo::falha(nucleo::erroF("%s não é o %s desta versão do Vestrio; reinstale o Vestrio",
                                               lugar.string(), m.nome));
        }
        return simbolo;
    }
    return nucleo::falha(nucleo::erroF("o %s do Vestrio (%s) não está em %s nem em %s; reinstale o Vestrio",
                                       m.nome, m.arquivo, lugares[0].parent_path().string(),
                                       lugares[1].parent_path().string()));
}

}  // namespace plataforma
