/*
 * Runs the tray icon: polls the service, shows its state as colour, tooltip and status item, and
 * opens the browser panel. pronta builds the menu and starts two threads, one for polling and one
 * that works off menu clicks. The menu callbacks only queue a click; mu_ guards the queue and the
 * stop flag, and sinal_ wakes both threads. The panel's server is started on the first opening and
 * reused afterwards.
 */
#include "agente/bandeja/bandeja.hpp"

#include "agente/bandeja/aparencia_bandeja.hpp"
#include "agente/bandeja/arquivos_ui.hpp"
#include "agente/config/registro.hpp"
#include "agente/diagnostico/leitor_usb.hpp"
#include "agente/diagnostico/verificacoes_wbf.hpp"
#include "agente/produto.hpp"
#include "nucleo/log.hpp"
#include "plataforma/navegador.hpp"

namespace agente {

// Each function holds its own copy of the client, so the result does not depend on the argument's
// lifetime.
ServicoLocal servicoPeloCliente(clienteLocal cliente) {
    return ServicoLocal{
        .estado = [cliente] { return cliente.Estado(); },
        .diagnostico = [cliente] { return cliente.Diagnostico(); },
        .testarLeitura = [cliente] { return cliente.TestarLeitura(); },
        .pacoteSuporte = [cliente] { return cliente.PacoteSuporte(); },
    };
}

AcoesBandeja acoesDoSistema() {
    return AcoesBandeja{
        .verificarLeitores =
            [] {
                return std::vector<Verificacao>{verificarLeitorUSB(), verificarWBF()};
            },
        .servirPainel = servirInterface,
        .abrirEndereco = abrirNoNavegador,
        // A log viewer that cannot be started is left at that.
        .abrirRegistro = [] { (void)plataforma::abrirArquivoDeTexto(caminhoLog()); },
    };
}

Bandeja::Bandeja(plataforma::IconeBandeja& icone, ServicoLocal servico, AcoesBandeja acoes)
    : icone_(icone), servico_(std::move(servico)), acoes_(std::move(acoes)) {}

// Both threads use this object, so they must be joined before its members go. An earlier parar
// does no harm, as a joined thread is no longer joinable.
Bandeja::~Bandeja() {
    parar();
}

void Bandeja::pronta() {
    // Runs before the status item is created, so only the icon and tooltip are set here.
    aplicar(Estado{.Situacao = SituacaoPosto::iniciando});
    icone_.adicionarItem(tituloJanela, false, nullptr);
    status_ = icone_.adicionarItem("Iniciando...", false, nullptr);
    icone_.adicionarSeparador();
    icone_.adicionarItem("Abrir painel (status, teste e diagnóstico)", true, [this] { pedirPainel(); });
    icone_.adicionarItem("Abrir registro (log)", true, [this] { clicar(Clique::AbrirRegistro); });
    icone_.adicionarSeparador();
    icone_.adicionarItem("Fechar ícone (o conector continua funcionando)", true,
                         [this] { clicar(Clique::Fechar); });
    icone_.aoClicarNoIcone([this] { abrirPainel(); });
    // Started last, because the polling thread calls aplicar at once and that reads status_
    // without a lock.
    tarefaCliques_ = std::thread([this] { atenderCliques(); });
    tarefaAcompanhar_ = std::thread([this] { acompanhar(); });
}

void Bandeja::atualizar() {
    const Estado estado = servico_.estado();
    aplicar(estado);
    // The flag is not reset here, so repeated polls of a waiting station open the panel once, not
    // at each poll.
    if (estado.Situacao == SituacaoPosto::aguardandoVinculo && !painelAbertoPeloVinculo_) {
        painelAbertoPeloVinculo_ = true;
        abrirPainel();
    }
}

void Bandeja::aplicar(const Estado& estado) {
    const Aparencia a = aparencia(estado);
    // Icon and attention change only with the colour. The text can change while the colour stays,
    // so the tooltip and status item are set on each call.
    if (a.cor != cor_) {
        if (const auto ico = arquivoUI("ui/bandeja-" + a.cor + ".ico")) icone_.definirIcone(*ico);
        // A stopped station is the one state that needs the user.
        icone_.pedirAtencao(a.cor == "vermelho");
        cor_ = a.cor;
    }
    // The prefix counts toward the limit, so the text is shortened again: it takes 10 characters,
    // which leaves 116 of a 127-character text before the "…".
    icone_.definirDica(encurtar("Vestrio — " + a.texto));
    if (status_) icone_.mudarTitulo(*status_, encurtar(a.texto));
}

bool Bandeja::abrirPainelSemIcone() {
    const auto lugar = icone_.lugarNaTela();
    if (lugar) return false;
    nucleo::logar("bandeja: %v; o painel abre no navegador, com o status e o código de vínculo",
                  lugar.error());
    // Goes through the queue, so the panel opens on the click thread and the caller does not wait
    // for its server to start.
    pedirPainel();
    return true;
}

void Bandeja::abrirPainel() {
    // The icon click, the polling thread and the click thread can all arrive here; call_once lets
    // one start the server while the others wait. A failed start also counts as done: err_ stays
    // set, and later openings log it again.
    std::call_once(once_, [this] {
        InterfaceWeb web;
        web.estado = servico_.estado;
        // Bound to this class's diagnostico, not the service's, so the panel gets a list even when
        // the service does not answer.
        web.diagnostico = [this] { return diagnostico(); };
        web.testarLeitura = servico_.testarLeitura;
        web.pacoteSuporte = servico_.pacoteSuporte;
        auto servido = acoes_.servirPainel(std::move(web));
        if (!servido) {
            err_ = servido.error();
            return;
        }
        // Copied before the move below takes the contents of `servido`.
        url_ = servido->endereco;
        painel_ = std::move(*servido);
    });
    if (err_) {
        nucleo::logar("painel: %v", *err_);
        return;
    }
    acoes_.abrirEndereco(url_);
}

nucleo::Resultado<std::vector<Verificacao>> Bandeja::diagnostico() {
    const std::string nome = "Serviço do conector";
    auto doServico = servico_.diagnostico();
    if (doServico) {
        std::vector<Verificacao> lista{passou(nome, "em execução")};
        lista.insert(lista.end(), doServico->begin(), doServico->end());
        return lista;
    }
    std::vector<Verificacao> lista{falhou(nome,
                                          "o serviço não respondeu (" + doServico.error().mensagem() + ")",
                                          "reinicie o computador; se continuar, reinstale o Vestrio")};
    // Without the service, the reader checks run in this process, after the entry that reports the
    // failure.
    for (auto& v : acoes_.verificarLeitores())
        lista.push_back(std::move(v));
    return lista;
}

void Bandeja::parar() {
    {
        // Set under mu_, so a thread that has just tested its condition cannot miss the wake-up.
        // The lock is released before the joins because both threads need it to leave their loops.
        // Neither of them may call parar, as it would join itself.
        std::lock_guard trava(mu_);
        parando_ = true;
    }
    sinal_.notify_all();
    if (tarefaCliques_.joinable()) tarefaCliques_.join();
    if (tarefaAcompanhar_.joinable()) tarefaAcompanhar_.join();
}

void Bandeja::pedirPainel() {
    clicar(Clique::AbrirPainel);
}

void Bandeja::clicar(Clique clique) {
    {
        std::lock_guard trava(mu_);
        cliques_.push_back(clique);
    }
    // Both threads wait on sinal_. Waking just one could pick the polling thread, whose condition
    // is still false, and leave the click unhandled.
    sinal_.notify_all();
}

void Bandeja::acompanhar() {
    std::unique_lock trava(mu_);
    while (!parando_) {
        // Released during the poll, which can wait seconds for the service; clicks and parar need
        // the lock meanwhile.
        trava.unlock();
        atualizar();
        trava.lock();
        // The pause runs from the end of one poll to the start of the next.
        sinal_.wait_for(trava, intervaloAcompanhamento, [this] { return parando_; });
    }
}

void Bandeja::atenderCliques() {
    std::unique_lock trava(mu_);
    for (;;) {
        sinal_.wait(trava, [this] { return parando_ || !cliques_.empty(); });
        // Stopping comes before clicks still in the queue, which are dropped.
        if (parando_) return;
        const Clique clique = cliques_.front();
        cliques_.pop_front();
        // New clicks can be queued while this one is carried out; they are handled one at a time,
        // in order.
        trava.unlock();
        switch (clique) {
            case Clique::AbrirPainel:
                abrirPainel();
                break;
            case Clique::AbrirRegistro:
                acoes_.abrirRegistro();
                break;
            case Clique::Fechar:
                // The process ends with the tray; the service keeps running.
                icone_.sair();
                // Ends this thread only; polling goes on until parar.
                return;
        }
        trava.lock();
    }
}

}  // namespace agente
