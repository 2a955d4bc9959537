// The tray application: the coloured icon with the station's state, its menu, and the door to the
// browser panel. It learns everything from the background service and paints it every 3 seconds.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "agente/api/cliente_local.hpp"
#include "agente/bandeja/interface_web.hpp"
#include "agente/bandeja/servir_interface.hpp"
#include "agente/diagnostico/verificacao.hpp"
#include "agente/ligacao/painel.hpp"
#include "nucleo/erro.hpp"
#include "plataforma/icone_bandeja.hpp"

namespace agente {

inline constexpr std::chrono::seconds intervaloAcompanhamento{3};

// What the tray asks the background service (through the local API client in the program).
struct ServicoLocal {
    std::function<Estado()> estado;  // never fails: an unreachable service is "servico_parado"
    std::function<nucleo::Resultado<std::vector<Verificacao>>()> diagnostico;
    std::function<nucleo::Resultado<Verificacao>()> testarLeitura;
    std::function<nucleo::Resultado<std::string>()> pacoteSuporte;  // the support bundle's zip
};

// The service as the local API client reaches it.
ServicoLocal servicoPeloCliente(clienteLocal cliente);

// What the tray does on the machine besides its icon.
struct AcoesBandeja {
    // The reader checks run in the tray's own process when the service does not answer.
    std::function<std::vector<Verificacao>()> verificarLeitores;
    std::function<nucleo::Resultado<PainelServido>(InterfaceWeb)> servirPainel;
    std::function<void(const std::string& endereco)> abrirEndereco;
    std::function<void()> abrirRegistro;
};

// The USB reader and WBF checks, the browser panel on the loopback, the default browser and the
// service's log in the text viewer.
AcoesBandeja acoesDoSistema();

class Bandeja {
  public:
    Bandeja(plataforma::IconeBandeja& icone, ServicoLocal servico, AcoesBandeja acoes);
    // Stops the tasks.
    ~Bandeja();
    Bandeja(const Bandeja&) = delete;
    Bandeja& operator=(const Bandeja&) = delete;

    // The tray is ready: the starting look, the menu, the left click, then the click-handling and
    // polling tasks.
    void pronta();
    // One poll: the service's state shown, and the browser panel opened by itself the first time this
    // process sees the station waiting to be paired.
    void atualizar();
    // Icon (reloaded only when the colour changes, asking for attention when red), tooltip and status
    // item for a state.
    void aplicar(const Estado& estado);
    // Opens the browser panel from the click-handling task, as the menu item does.
    void pedirPainel();
    // Where the desktop has no place for the icon: says so once on the log and opens the browser panel
    // (the state and the pairing code must never be out of sight); true then. Called once, after
    // `pronta`.
    bool abrirPainelSemIcone();
    // Starts the browser panel the first time (callers that come meanwhile wait for it; a failed start
    // is not tried again) and opens it in the browser, or logs why it could not start.
    void abrirPainel();
    // The service's checks after one that says it runs; without an answer, that failure and the two
    // reader checks run here. Never an error.
    nucleo::Resultado<std::vector<Verificacao>> diagnostico();
    // Ends the tasks started by `pronta` and waits for them.
    void parar();

  private:
    enum class Clique { AbrirPainel, AbrirRegistro, Fechar };

    void clicar(Clique clique);
    void acompanhar();
    void atenderCliques();

    plataforma::IconeBandeja& icone_;
    ServicoLocal servico_;
    AcoesBandeja acoes_;

    std::once_flag once_;
    std::string url_;
    std::optional<nucleo::Erro> err_;
    std::optional<PainelServido> painel_;  // serves while the tray lives

    // Written by the ready callback first, then only by the polling task.
    std::optional<plataforma::IconeBandeja::Item> status_;
    std::string cor_;
    bool painelAbertoPeloVinculo_ = false;

    std::mutex mu_;
    std::condition_variable sinal_;
    std::deque<Clique> cliques_;
    bool parando_ = false;
    std::thread tarefaCliques_;
    std::thread tarefaAcompanhar_;
};

}  // namespace agente
