// Linux: xdg-open with the address or file, started directly; a thread of the process's own collects its
// exit status so that no finished child is left behind while the program it started keeps running.
//
// Every user of the machine can read a program's command line (ps), and the addresses opened here carry
// a secret (the browser panel's). So xdg-open, and the browser after it, get the name of a page that only
// this user can read, in the user's session folder, which leads to the address; the page is removed a
// minute later, or when the program ends if that comes first.
#include "plataforma/navegador.hpp"

#include <sys/wait.h>

#include <chrono>
#include <random>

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

// Until the child has ended and its status is collected, or the program ends (the system then collects it).
void recolherQuandoTerminar(const nucleo::Contexto& ctx, pid_t pid) {
    int estado = 0;
    while (waitpid(pid, &estado, WNOHANG) == 0 && ctx.esperar(kIntervaloDoFilho)) {
    }
}

nucleo::Status xdgOpen(std::string argumento) {
    const auto pid = lancarPrograma({"xdg-open", std::move(argumento)});
    if (!pid) return nucleo::falha(pid.error());
    nucleo::linhasDoProcesso().iniciar(
        "a espera pelo fim do xdg-open", nucleo::Contexto::fundo(),
        [pid = *pid](const nucleo::Contexto& ctx) { recolherQuandoTerminar(ctx, pid); });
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
    nucleo::linhasDoProcesso().iniciar("a remoção da página do painel", nucleo::Contexto::fundo(),
                                       [pagina](const nucleo::Contexto& ctx) {
                                           (void)ctx.esperar(kVidaDaPagina);
                                           std::error_code ignorado;
                                           std::filesystem::remove(pagina, ignorado);
                                       });
    return xdgOpen(pagina.string());
}

nucleo::Status abrirArquivoDeTexto(const std::filesystem::path& arquivo) {
    return xdgOpen(arquivo.string());
}

}  // namespace plataforma
