// The fingerprint readers as the station sees them, whatever drives them underneath: the readers plugged
// in now, one grey image with its resolution from whichever is touched first, and failures that say what
// the user must do. Windows gives them through the Windows Biometric Framework (leitores_winbio.hpp),
// Linux through libfprint (linux/leitores.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "nucleo/contexto.hpp"
#include "nucleo/erro.hpp"
#include "plataforma/png.hpp"

namespace plataforma {

// Who holds the reader's attention during a capture: the Windows framework hands samples to the process
// whose window is in front, so a service, which has no window, takes the framework's focus first
// (`servico`), as does a console command in a console of its own. libfprint has no such arbitration.
enum class Foco { janela, servico };

// One reader as the system describes it.
struct Leitor {
    std::uint32_t ID = 0;    // the system's number for it now; a replugged reader may get another
    std::string Fabricante;  // "libfprint" on Linux, where drivers name no maker
    std::string Modelo;      // on Linux, libfprint's driver
    std::string Descricao;
    std::string Instancia;  // the device's path as the system gives it
    std::string Serie;      // the serial number, empty when the driver gives none
};

// One finger, as the reader took it.
struct Amostra {
    ImagemCinza Imagem;
    double DPI = 0;            // as the system gives it, not rounded
    std::uint32_t Leitor = 0;  // the ID of the reader touched
    // The raw record exactly as the system delivered it (Windows' BIR); empty where the system delivers
    // the image alone (libfprint).
    std::vector<std::uint8_t> Registro;
};

// What went wrong with the reader, by what the user can do about it.
enum class TipoFalha {
    semLeitor,          // no reader connected (or none that the system drives)
    ocupado,            // another program holds the reader
    cancelada,          // the capture was cancelled or the reader went away during it
    capturaRuim,        // a finger came, but the image is unusable
    imagemRecusada,     // the reader's driver does not hand over the raw image
    bibliotecaAusente,  // the system's biometric service or library is missing or stopped
    acessoNegado,       // this process may not use the reader
    driverParou,        // the reader's driver crashed, hung or answered nonsense; the next call starts afresh
    outra,
};

// The payload of every reader failure; the error's message is the whole sentence the user reads.
struct FalhaLeitor {
    TipoFalha Tipo = TipoFalha::outra;
    std::string Dica;          // what to do; empty when the system knows nothing to advise
    std::string Origem;        // the call that failed, e.g. "WinBioCaptureSample", for support
    std::uint32_t Codigo = 0;  // the system's own code (an HRESULT on Windows); 0 when it gives none
};

// A capture whose raw record came but whose image could not be read from it (the error's cause says
// why): the record is kept so that it can be saved for support.
struct RegistroIlegivel {
    std::vector<std::uint8_t> Registro;
    std::uint32_t Leitor = 0;
};

// The hint of the first FalhaLeitor in the error's chain of causes; empty when there is none.
std::string dicaDaFalha(const nucleo::Erro& erro);

// A reader whose driver says, before any finger, that it will not hand over the raw image.
struct RecusaDeImagem {
    std::string Motivo;  // names the reader and why
    std::string Dica;
    bool Certa = false;  // the capture fails for sure (not only with a setting of the user's)
};

// Whether a capture may open the readers and take their raw image, without waiting for a finger.
struct AcessoImagemPura {
    std::string Detalhe;       // what was opened, in the system's words
    std::size_t Leitores = 0;  // the readers looked at
    std::vector<RecusaDeImagem> Recusas;
};

// The sentences about the readers that depend on the system that drives them.
struct TextosLeitores {
    std::string NomeVisto;    // the title of the check of the readers the system sees
    std::string NenhumVisto;  // that check's detail when it sees none
    std::string SolucaoNenhumVisto;
    std::string NenhumParaListar;  // the failure of `leitores` when there is none
};

class Leitores {
  public:
    virtual ~Leitores() = default;

    // The readers in the system's order; an empty list when there is none.
    virtual nucleo::Resultado<std::vector<Leitor>> listar() const = 0;

    // Waits for a finger on any reader. Ending `ctx` cancels the wait. Captures are not serialised here:
    // callers in one process take the capture lock.
    virtual nucleo::Resultado<Amostra> capturar(const nucleo::Contexto& ctx, Foco foco) const = 0;

    // Opens and closes the readers for a raw capture, without focus; a failure says why they will not
    // open (its FalhaLeitor says what to do).
    virtual nucleo::Resultado<AcessoImagemPura> acessoImagemPura() const = 0;

    virtual const TextosLeitores& textos() const = 0;

    // Lets go of whatever the driver holds for the readers, so that the next call starts afresh: after
    // the PC wakes up, a driver may still hold devices that are gone. Nothing to let go of where the
    // system keeps the drivers itself (Windows).
    virtual void recomecar() const = 0;
};

// This system's readers, ready on first use.
const Leitores& leitoresDoSistema();

// Where the readers' drivers run in a process of their own (Linux), this executable plays that process
// when started with the role's argument: then this serves it and returns the process's exit code.
// Otherwise nothing, and the executable goes on with its roles and commands.
std::optional<int> servirLeitoresSeForOPapel(const std::vector<std::string>& argumentos);

}  // namespace plataforma
