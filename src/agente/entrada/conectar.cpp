/*
 * Runs the station's agent on the calling thread with settings merged from the options and the
 * other configuration sources. Configuration is settled first, and its errors end the command
 * before any reader check runs. Reader problems are only reported, since the agent can still
 * connect without a working reader. The context ties the rest together: an interrupt cancels it,
 * and `rodar` works under it.
 */
#include "agente/entrada/conectar.hpp"

#include "agente/captura/foco_do_console.hpp"
#include "agente/config/configuracao.hpp"
#include "agente/diagnostico/leitor_usb.hpp"
#include "agente/diagnostico/servico_biometria.hpp"
#include "agente/diagnostico/verificacoes_posto.hpp"
#include "agente/diagnostico/verificacoes_wbf.hpp"
#include "agente/posto/agente.hpp"
#include "hub/url.hpp"
#include "nucleo/formatacao.hpp"
#include "nucleo/log.hpp"
#include "nucleo/opcoes.hpp"
#include "plataforma/terminal.hpp"

namespace agente {

nucleo::Status comandoConectar(const std::vector<std::string>& args, std::ostream& saida,
                               std::ostream& erros) {
    nucleo::ConjuntoOpcoes opcoes("conectar", erros);
    // `texto` returns a reference that `analisar` fills in later, so `url` and `token` hold their
    // default "" until the parsing below has succeeded.
    const std::string& url = opcoes.texto(
        "url", "",
        "ws://host:porta ou wss://host[/caminho] (padrão: env BIOMETRIA_SERVIDOR_URL ou configuração salva)");
    const std::string& token =
        opcoes.texto("token", "", "token do posto (padrão: env BIOMETRIA_POSTO_TOKEN ou configuração salva)");
    if (auto r = opcoes.analisar(args); !r) return r;

    const ConfigEfetiva efetiva = configuracaoEfetiva({.url = url, .token = token});
    if (efetiva.erroArquivo) return nucleo::falha(*efetiva.erroArquivo);
    const ConfigPosto& config = efetiva.config;
    if (const Verificacao v = verificarConfiguracao(config.url, config.token); !v.OK)
        return nucleo::falha(
            nucleo::erroF("%s — %s (ou rode \"connector-tavrino configurar\")", v.Detalhe, v.Solucao));
    const auto normalizada = hub::normalizarURL(config.url);
    if (!normalizada) return nucleo::falha(normalizada.error());

    const std::vector<Verificacao> leitor{verificarServicoBiometria(), verificarLeitorUSB(), verificarWBF(),
                                          verificarImagemPura()};
    if (imprimirDiagnostico(saida, leitor) > 0)
        nucleo::logar(
            "ATENÇÃO: o posto vai ficar Online, mas as leituras vão falhar até resolver os problemas acima");

    auto [ctx, cancelar] = nucleo::Contexto::comCancelamento(nucleo::Contexto::fundo());
    // The capture callback owns copies of the focus and the reader, both taken once here, so each
    // capture uses the same ones under its own context.
    Agente agente({.url = *normalizada, .token = config.token},
                  {.capturar =
                       [foco = focoDoConsole(), leitor = config.leitor](const nucleo::Contexto& captura) {
                           return capturarPNGDoLeitor(captura, foco, leitor);
                       },
                   .qualidade = std::make_shared<QualidadeCapturas>(),
                   .qualidadeMinima = config.qualidadeMinima},
                  {.proxy = config.proxy});
    // Declared after `cancelar`, so it is destroyed first: its callback holds `cancelar` by
    // reference.
    plataforma::EscutaDeInterrupcao escuta([&cancelar] { cancelar(); });
    return agente.rodar(ctx);
}

}  // namespace agente
