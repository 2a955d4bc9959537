// On Linux the browser is opened through xdg-open, which hands what it gets to $BROWSER when no desktop
// is running: a recorder script there shows what the browser would receive.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "agente/bandeja/interface_web.hpp"
#include "ambiente.hpp"
#include "nucleo/linhas_proprias.hpp"

namespace {

// The panel's address carries its secret, and every user can read a program's command line: the browser
// gets one argument, a page of the user's runtime folder that only this user may read, which leads to
// the address; no shell sees any of it.
TEST(AbrirNoNavegador, SegredoNaoVaiNaLinhaDeComando) {
    apoio::PastaTemporaria pasta;
    const auto gravado = pasta.caminho() / "gravado.txt";
    const auto gravador = pasta.caminho() / "navegador.sh";
    {
        std::ofstream f(gravador);
        f << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" << gravado.string() << ".tmp'\n"
          << "mv '" << gravado.string() << ".tmp' '" << gravado.string() << "'\n";
    }
    std::filesystem::permissions(gravador, std::filesystem::perms::owner_all);
    const auto runtime = pasta.caminho() / "runtime";
    std::filesystem::create_directories(runtime);
    apoio::AmbienteTemporario navegador("BROWSER", gravador.string());
    apoio::AmbienteTemporario pastaDoUsuario("XDG_RUNTIME_DIR", runtime.string());
    apoio::AmbienteTemporario semTela("DISPLAY", std::nullopt);
    apoio::AmbienteTemporario semWayland("WAYLAND_DISPLAY", std::nullopt);
    apoio::AmbienteTemporario semAmbiente("XDG_CURRENT_DESKTOP", std::nullopt);

    const std::string segredoDaPagina = "0123456789abcdef0123456789abcdef";
    const std::string endereco = "http://127.0.0.1:5/" + segredoDaPagina + "/?a=1&b=\"<x>\";$(touch x)`id`";
    agente::abrirNoNavegador(endereco);

    // The program runs on its own; wait until the recorder has written its file.
    for (int i = 0; i < 600 && !std::filesystem::exists(gravado); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::string argumentos = apoio::lerTexto(gravado);
    ASSERT_TRUE(argumentos.starts_with("1|")) << argumentos;
    EXPECT_EQ(argumentos.find(segredoDaPagina), std::string::npos) << argumentos;
    const std::filesystem::path pagina = argumentos.substr(2, argumentos.size() - 3);
    EXPECT_EQ(pagina.parent_path(), runtime);

    struct stat s {};
    ASSERT_EQ(stat(pagina.c_str(), &s), 0) << pagina;
    EXPECT_EQ(s.st_mode & 07777, 0600u);
    const std::string destino =
        "http://127.0.0.1:5/" + segredoDaPagina + "/?a=1&amp;b=&#34;&lt;x&gt;&#34;;$(touch x)`id`";
    EXPECT_NE(apoio::lerTexto(pagina).find("<meta http-equiv=\"refresh\" content=\"0;url=" + destino + "\">"),
              std::string::npos)
        << apoio::lerTexto(pagina);

    // The program's end takes the page away at once and leaves nothing of the opening running.
    EXPECT_TRUE(nucleo::linhasDoProcesso().parar());
    EXPECT_FALSE(std::filesystem::exists(pagina));
}

// However many openings come, one thread of the process collects their xdg-open and removes their pages
// (each page would otherwise keep a thread of its own for its minute); the program's end removes them all.
TEST(AbrirNoNavegador, MuitasAberturasUmaSoLinhaDeLimpeza) {
    apoio::PastaTemporaria pasta;
    apoio::AmbienteTemporario navegador("BROWSER", "true");
    apoio::AmbienteTemporario pastaDoUsuario("XDG_RUNTIME_DIR", pasta.caminho().string());
    apoio::AmbienteTemporario semTela("DISPLAY", std::nullopt);
    apoio::AmbienteTemporario semWayland("WAYLAND_DISPLAY", std::nullopt);
    apoio::AmbienteTemporario semAmbiente("XDG_CURRENT_DESKTOP", std::nullopt);
    const auto linhas = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                             std::filesystem::directory_iterator());
    };
    const auto antes = linhas();
    constexpr int kAberturas = 20;
    for (int i = 0; i < kAberturas; ++i)
        agente::abrirNoNavegador("http://127.0.0.1:5/" + std::to_string(i));
    EXPECT_LE(linhas(), antes + 1);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(pasta.caminho()),
                            std::filesystem::directory_iterator()),
              kAberturas)
        << "as páginas esperam o navegador";
    EXPECT_TRUE(nucleo::linhasDoProcesso().parar());
    EXPECT_TRUE(std::filesystem::is_empty(pasta.caminho()));
}

}  // namespace
