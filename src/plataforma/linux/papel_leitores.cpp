// Linux: this executable as the readers' process: it loads the readers' module, which brings libfprint,
// and hands it the socket the station gave as descriptor 3.
#include "plataforma/leitores.hpp"
#include "plataforma/linux/filho_leitores/servidor.hpp"
#include "plataforma/linux/leitores_isolados.hpp"
#include "plataforma/linux/modulo.hpp"
#include "plataforma/linux/processo_filho.hpp"
#include "plataforma/processo.hpp"

namespace plataforma {

// Answers nullopt when the first argument does not name this role, so that the caller can go on
// with its other work; otherwise the answer is the int from the module or from the refusal.
std::optional<int> servirLeitoresSeForOPapel(const std::vector<std::string>& argumentos) {
    if (argumentos.empty() || argumentos[0] != kPapelDosLeitores) return std::nullopt;
    Descritor canal(kDescritorDoCanal);
    static constexpr DescricaoModulo kModulo{"vestrio-fprint.so", "vestrio_servir_leitores",
                                             "módulo dos leitores",
                                             "instale o libfprint (sudo apt install libfprint-2-2)"};
    auto executavel = caminhoDoExecutavel();
    // An unknown executable path becomes the same kind of failure as a module that will not open,
    // so one branch handles both.
    auto servir = executavel ? abrirModulo(*executavel, kModulo)
                             : nucleo::Resultado<void*>(nucleo::falha(executavel.error()));
    if (!servir) {
        const std::string dica =
            "instale o libfprint (sudo apt install libfprint-2-2) ou reinstale o Vestrio";
        return filho::recusarLeitores(
            std::move(canal),
            nucleo::Erro::comCarga(servir.error().mensagem(),
                                   FalhaLeitor{TipoFalha::bibliotecaAusente, dica, "dlopen", 0}));
    }
    // Here the symbol is a function taking the descriptor, unlike the window module's table.
    // soltar() hands over the bare number, which the module uses from then on.
    return reinterpret_cast<int (*)(int)>(*servir)(canal.soltar());
}

}  // namespace plataforma
