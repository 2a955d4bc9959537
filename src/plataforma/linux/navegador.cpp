// Linux: xdg-open with the address or file, started directly; a thread of the process's own collects its
// exit status so that no finished child is left behind while the program it started keeps running. One
// such thread serves every opening, however many come.
//
// Every user of the machine can read a program's command line (ps), and the addresses opened here carry
// a secret (the browser panel's). So xdg-open, and the browser after it, get the name of a page that only
// this user can read, in the user's session folder, which leads to the address; the page is removed a
// minute later, or when the program ends if that comes first.
#include "plataforma/navegador.hpp"

#include <sys/wait.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <random>
#include <vector>

#include "nucleo/formatacao.hpp"
#include "nucleo/html.hpp"
#include "nucleo/linhas_proprias.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/linux/lancar.hpp"
#include "plataforma/linux/pasta_da_sessao.hpp"

namespace plataforma {
namespace {

// Long enough for a browser that is not running yet to start and read the page.
constexpr auto kVidaDaPagina = std::chrono::minutes(1);
// xdg-open usually ends within a second, once it has handed its argument over; where it runs the browser
// itself instead, it is looked at this often until the browser closes.
constexpr auto kIntervaloDoFilho = std::chrono::milliseconds(250);

// What the openings leave behind, done by one thread for all of them while there is any: each xdg-open
// collected once it ends, each page removed once its minute is up. When the program ends, every page
// goes at once and the children are left to the system.
class Zelador {
  public:
    void recolher(pid_t filho) {
        acrescentar([&] { filhos_.push_back(filho); });
    }
    void removerDepois(std::filesystem::path pagina) {
        acrescentar([&] {
            paginas_.push_back({std::chrono::steady_clock::now() + kVidaDaPagina, std::move(pagina)});
        });
    }

  private:
    struct Pagina {
        std::chrono::steady_clock::time_point prazo;
        std::filesystem::path caminho;
    };

    void acrescentar(const std::function<void()>& mudar) {
        std::lock_guard trava(mu_);
        mudar();
        if (trabalhando_) return;
        trabalhando_ = true;
        nucleo::linhasDoProcesso().iniciar("a limpeza do que o navegador abriu", nucleo::Contexto::fundo(),
                                           [this](const nucleo::Contexto& ctx) { trabalhar(ctx); });
    }

    // The pages due, taken off the list; false when nothing is left to wait for, the thread then ending.
    bool vencidas(bool fim, std::vector<std::filesystem::path>& saida) {
        std::lock_guard trava(mu_);
        if (fim) filhos_.clear();
        std::erase_if(filhos_, [](pid_t filho) {
            int estado = 0;
            return waitpid(filho, &estado, WNOHANG) != 0;
        });
        const auto agora = std::chrono::steady_clock::now();
        std::erase_if(paginas_, [&](Pagina& p) {
            if (!fim && p.prazo > agora) return false;
            saida.push_back(std::move(p.caminho));
            return true;
        });
        trabalhando_ = !filhos_.empty() || !paginas_.empty();
        return trabalhando_;
    }

    void trabalhar(const nucleo::Contexto& ctx) {
        for (bool fim = false;;) {
            std::vector<std::filesystem::path> remover;
            const bool continua = vencidas(fim, remover);
            for (const auto& pagina : remover) {
                std::error_code ignorado;
                std::filesystem::remove(pagina, ignorado);
            }
            if (!continua) return;
            fim = !ctx.esperar(kIntervaloDoFilho);
        }
    }

    std::mutex mu_;
    std::vector<pid_t> filhos_;
    std::vector<Pagina> paginas_;
    bool trabalhando_ = false;
};

// Never destroyed: a program that ends through exit() runs the exit handlers while the thread may still
// be at work on the lists.
Zelador& zelador() {
    static Zelador& z = *new Zelador;
    return z;
}

nucleo::Status xdgOpen(std::string argumento) {
    const auto pid = lancarPrograma({"xdg-open", std::move(argumento)});
    if (!pid) return nucleo::falha(pid.error());
    zelador().recolher(*pid);
    return {};
}

std::string paginaQueLevaA(const std::string& endereco) {
    const std::string destino = nucleo::escaparHTML(endereco);
    return "<!DOCTYPE html>\n<html lang=\"pt-BR\"><head><meta charset=\"utf-8\">"
           "<meta name=\"referrer\" content=\"no-referrer\">"
           "<meta http-equiv=\"refresh\" content=\"0;url=" +
           destino + "\"><title>Painel do conector</title></head>\n<body><p><a href=\"" + destino +
           "\">Abrir o painel do conector</a></p></body></html>\n";
}

}  // namespace

nucleo::Status abrirEndereco(const std::string& endereco) {
    // The session's folder belongs to the user alone.
    const auto pasta = pastaDaSessao();
    if (!pasta) return nucleo::falha(pasta.error());
    std::random_device aleatorio;
    const std::filesystem::path pagina = *pasta / nucleo::formatar("vestrio-painel-%08x.html", aleatorio());
    if (auto gravada = gravarArquivoProtegido(pagina, paginaQueLevaA(endereco), Protecao::arquivoPessoal);
        !gravada)
        return gravada;
    zelador().removerDepois(pagina);
    return xdgOpen(pagina.string());
}

nucleo::Status abrirArquivoDeTexto(const std::filesystem::path& arquivo) {
    return xdgOpen(arquivo.string());
}

}  // namespace plataforma
