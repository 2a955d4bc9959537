// The roles and console commands of the executable.
#include <iostream>

#include "agente/api/cliente_local.hpp"
#include "agente/bandeja/executar_bandeja.hpp"
#include "agente/captura/comandos_captura.hpp"
#include "agente/captura/foco_do_console.hpp"
#include "agente/comparacao/comparar.hpp"
#include "agente/diagnostico/diagnostico.hpp"
#include "agente/entrada/conectar.hpp"
#include "agente/entrada/configurar.hpp"
#include "agente/entrada/entrada.hpp"
#include "agente/entrada/instalacao.hpp"
#include "agente/posto/servico.hpp"
#include "plataforma/terminal.hpp"

namespace agente {

TabelasDeDespacho tabelasDoExecutavel() {
    TabelasDeDespacho t;
    t.papeis["servico"] = papelServico;
    t.papeis["servico-instalar"] = instalarServico;
    t.papeis["servico-remover"] = removerServico;
    t.papeis["bandeja"] = [](const std::vector<std::string>&) {
        return executarBandeja(plataforma::processoAtual(), servicoPeloCliente(novoClienteLocal()),
                               AoIniciar::SoIcone);
    };
    t.papeis["painel"] = [](const std::vector<std::string>&) {
        return abrirPainelPelaBandeja(plataforma::processoAtual(), servicoPeloCliente(novoClienteLocal()));
    };
    t.comandos["diagnosticar"] = [](const std::vector<std::string>& args) {
        ChecagensDiagnostico checagens = checagensDoSistema();
        checagens.estadoDoServico = [] { return novoClienteLocal().Estado(); };
        return comandoDiagnosticar(args, std::cout, std::cerr, checagens);
    };
    t.comandos["configurar"] = [](const std::vector<std::string>& args) {
        return comandoConfigurar(args, std::cin, std::cout, std::cerr, true);
    };
    t.comandos["conectar"] = [](const std::vector<std::string>& args) {
        return comandoConectar(args, std::cout, std::cerr);
    };
    t.comandos["capturar"] = [](const std::vector<std::string>& args) {
        return comandoCapturar(args, std::cout, std::cerr, {plataforma::saidaEhTerminal(), focoDoConsole()});
    };
    t.comandos["comparar"] = [](const std::vector<std::string>& args) { return comandoComparar(args); };
    t.comandos["leitores"] = [](const std::vector<std::string>&) { return comandoLeitores(std::cout); };
    return t;
}

}  // namespace agente
