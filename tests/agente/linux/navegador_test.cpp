// On Linux the browser is opened through xdg-open, which hands the address to $BROWSER when no desktop
// is running: a recorder script there shows what the browser would receive.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "agente/bandeja/interface_web.hpp"
#include "ambiente.hpp"

namespace {

TEST(AbrirNoNavegador, EnderecoChegaComoUmArgumentoSemPassarPorShell) {
    apoio::PastaTemporaria pasta;
    const auto gravado = pasta.caminho() / "gravado.txt";
    const auto gravador = pasta.caminho() / "navegador.sh";
    {
        std::ofstream f(gravador);
        f << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" << gravado.string() << ".tmp'\n"
          << "mv '" << gravado.string() << ".tmp' '" << gravado.string() << "'\n";
    }
    std::filesystem::permissions(gravador, std::filesystem::perms::owner_all);
    apoio::AmbienteTemporario navegador("BROWSER", gravador.string());
    apoio::AmbienteTemporario semTela("DISPLAY", std::nullopt);
    apoio::AmbienteTemporario semWayland("WAYLAND_DISPLAY", std::nullopt);
    apoio::AmbienteTemporario semAmbiente("XDG_CURRENT_DESKTOP", std::nullopt);

    const std::string endereco = "http://127.0.0.1:5/abc def;$(touch x)`id`/";
    agente::abrirNoNavegador(endereco);

    // The program runs on its own; wait until the recorder has written its file.
    for (int i = 0; i < 600 && !std::filesystem::exists(gravado); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(apoio::lerTexto(gravado), "1|" + endereco + "|");
}

}  // namespace
