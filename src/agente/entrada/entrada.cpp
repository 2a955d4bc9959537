/*
 * Turns the argument list into one action and an exit code. `executar` supplies a default name
 * when there are no arguments, then looks the name up among the roles and, failing that, among the
 * console commands. A role's failure shows up in the log or a message box, a command's on the
 * Terminal's streams. Where administrator rights are needed and missing, the same arguments go to
 * an elevated relaunch and this process ends without doing the work.
 */
#include "agente/entrada/entrada.hpp"

#include <istream>
#include <ostream>
#include <set>

#include "agente/produto.hpp"
#include "nucleo/log.hpp"
#include "plataforma/textos_sistema.hpp"

namespace agente {

std::string textoUso() {
    const auto& textos = plataforma::textosSistema();
    return std::string(
               "ConnectorTavrino — Card #11582\n"
               "\n"
               "  connector-tavrino diagnosticar [-leitura]        confere driver, leitor, permissão e "
               "servidor\n"
               "                                                   (-leitura pede o dedo para uma leitura "
               "de teste)\n"
               "  connector-tavrino configurar                     salva o endereço do servidor e o token "
               "do posto\n"
               "  connector-tavrino leitores                       lista os leitores que ") +
           textos.sistema +
           " enxerga\n"
           "  connector-tavrino capturar <arquivo.png>         espera o dedo e salva a imagem (+ .bir "
           "bruto)\n"
           "  connector-tavrino comparar [-dpi 500] <a> <b>    pontua se duas imagens são do mesmo dedo\n"
           "  connector-tavrino conectar [-url ws://host:porta]  atende capturas do servidor biométrico\n"
           "                                                   (usa a configuração salva)\n"
           "\n"
           "Sem argumentos (duplo clique), roda o diagnóstico.\n"
           "capturar, conectar e configurar precisam de " +
           textos.administrador + ": o conector pede a elevação sozinho.";
}

namespace {

// Consulted only for names found in the command table. "diagnosticar" is here, so the default run
// on a console goes through the elevation step too.
const std::set<std::string> precisamAdministrador = {"capturar", "conectar", "configurar", "diagnosticar"};

// Ends the run with `codigo`; with `pausa`, first waits for Enter so a console the system opened
// for this process stays readable.
int sair(Terminal& t, int codigo, bool pausa) {
    // The read also returns at the end of the input, so a closed input does not hang the exit.
    if (pausa) {
        t.saida << "\nPressione Enter para fechar..." << std::flush;
        std::string linha;
        std::getline(t.entrada, linha);
    }
    return codigo;
}

int executarPapel(const std::string& nome, const std::vector<std::string>& args, const Manipulador& papel,
                  plataforma::Processo& processo) {
    // The relaunch gets the full `args`, role name included, so the elevated process comes back
    // through this branch and passes it.
    if ((nome == "servico-instalar" || nome == "servico-remover") && !processo.elevado()) {
        if (auto r = processo.relancarComoAdministrador(args); !r) {
            processo.mensagem(tituloJanela,
                              "Não foi possível pedir permissão de administrador: " + r.error().mensagem());
            return 1;
        }
        return 0;
    }
    // `nome` is the first element of `args`, so the list is not empty and `begin() + 1` is valid.
    const std::vector<std::string> resto(args.begin() + 1, args.end());
    if (auto r = papel(resto); !r) {
        registrarErroGrafico(processo, nome, r.error());
        return 1;
    }
    return 0;
}

}  // namespace

void registrarErroGrafico(plataforma::Processo& processo, const std::string& papel,
                          const nucleo::Erro& erro) {
    nucleo::logar("%s: %v", papel, erro);
    if (papel != "servico") processo.mensagem(tituloJanela, erro.mensagem());
}

int executar(std::vector<std::string> args, const TabelasDeDespacho& tabelas, plataforma::Processo& processo,
             Terminal& t) {
    // The service check comes first: a start by the service manager becomes "servico", a start
    // with a console "diagnosticar", and one with neither "bandeja".
    if (args.empty()) {
        if (processo.iniciadoComoServico()) {
            args = {"servico"};
        } else {
            args = {processo.temConsole() ? "diagnosticar" : "bandeja"};
        }
    }
    // A reference into `args`, which must not be changed from here on.
    const std::string& nome = args.front();
    // Roles are looked up before the console is prepared, so they run without that step, and a
    // name present in both tables runs as a role.
    if (auto papel = tabelas.papeis.find(nome); papel != tabelas.papeis.end()) {
        return executarPapel(nome, args, papel->second, processo);
    }

    processo.prepararConsole();
    const bool pausa = processo.abertoPorDuploClique();
    const auto comando = tabelas.comandos.find(nome);
    // An unknown name skips this block and reaches the usage text without asking for elevation.
    if (comando != tabelas.comandos.end() && precisamAdministrador.contains(nome) && !processo.elevado()) {
        t.saida << plataforma::textosSistema().pedindoElevacao << "\n" << std::flush;
        if (auto r = processo.relancarComoAdministrador(args); !r) {
            t.erros << "ERRO: não foi possível pedir " << plataforma::textosSistema().administrador << ": "
                    << r.error().mensagem() << "\n"
                    << plataforma::textosSistema().comoElevar << "\n"
                    << std::flush;
            return sair(t, 1, pausa);
        }
        // No pause after a successful relaunch: there is no result in this console to read.
        return sair(t, 0, false);
    }
    if (comando == tabelas.comandos.end()) {
        t.saida << textoUso() << "\n" << std::flush;
        return sair(t, 2, pausa);
    }
    const std::vector<std::string> resto(args.begin() + 1, args.end());
    if (auto r = comando->second(resto); !r) {
        t.erros << "ERRO: " << r.error().mensagem() << "\n" << std::flush;
        return sair(t, 1, pausa);
    }
    return sair(t, 0, pausa);
}

}  // namespace agente
