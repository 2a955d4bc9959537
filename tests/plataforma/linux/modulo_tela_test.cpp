// Where the executable finds its desktop module, and what it says when the module is missing or is not
// one: the module built here, put beside an executable (a build folder) or in lib/vestrio next to the
// executable's folder (the installed package).
#include "plataforma/linux/modulo_tela.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "ambiente.hpp"

namespace {

const std::filesystem::path moduloConstruido = VESTRIO_MODULO_TELA;
const std::filesystem::path moduloSemTabela = VESTRIO_MODULO_SEM_TABELA;

struct CasoModulo {
    const char* nome;
    // Lays out the folder (with bin/ for the executable) and tells where the executable is.
    std::function<std::filesystem::path(const std::filesystem::path& raiz)> preparar;
    bool abre;
    // The whole message, or its start and end around the system loader's reason.
    std::function<std::string(const std::filesystem::path& raiz)> inicio;
    std::string fim;
};

std::filesystem::path executavelEm(const std::filesystem::path& raiz) {
    std::filesystem::create_directories(raiz / "bin");
    return raiz / "bin" / "vestrio";
}

const CasoModulo casosModulo[] = {
    {"NaPastaDaCompilacao",
     [](const auto&) { return moduloConstruido.parent_path() / "vestrio"; },
     true,
     {},
     ""},
    {"InstaladoEmLibVestrio",
     [](const auto& raiz) {
         std::filesystem::create_directories(raiz / "lib" / "vestrio");
         std::filesystem::copy_file(moduloConstruido, raiz / "lib" / "vestrio" / "vestrio-tela.so");
         return executavelEm(raiz);
     },
     true,
     {},
     ""},
    {"Ausente", [](const auto& raiz) { return executavelEm(raiz); }, false,
     [](const auto& raiz) {
         return "o módulo gráfico do Vestrio (vestrio-tela.so) não está em " + (raiz / "bin").string() +
                " nem em " + (raiz / "lib" / "vestrio").string() + "; reinstale o Vestrio";
     },
     ""},
    {"ArquivoQueNaoEhBiblioteca",
     [](const auto& raiz) {
         const auto exe = executavelEm(raiz);
         std::ofstream(raiz / "bin" / "vestrio-tela.so") << "não sou uma biblioteca";
         return exe;
     },
     false,
     [](const auto& raiz) {
         return "o módulo gráfico " + (raiz / "bin" / "vestrio-tela.so").string() +
                " não pôde ser carregado (";
     },
     "); instale o GTK 3 e o ícone de status (sudo apt install libgtk-3-0 libayatana-appindicator3-1) ou "
     "reinstale o Vestrio"},
    {"BibliotecaQueNaoEhOModulo",
     [](const auto& raiz) {
         const auto exe = executavelEm(raiz);
         std::filesystem::copy_file(moduloSemTabela, raiz / "bin" / "vestrio-tela.so");
         return exe;
     },
     false,
     [](const auto& raiz) {
         return (raiz / "bin" / "vestrio-tela.so").string() +
                " não é o módulo gráfico desta versão do Vestrio; reinstale o Vestrio";
     },
     ""},
};

class ModuloTela : public ::testing::TestWithParam<CasoModulo> {};

TEST_P(ModuloTela, AchaOModuloOuDizOQueFazer) {
    const CasoModulo& caso = GetParam();
    apoio::PastaTemporaria pasta;
    auto modulo = plataforma::abrirModuloTela(caso.preparar(pasta.caminho()));
    if (caso.abre) {
        ASSERT_TRUE(modulo.has_value()) << modulo.error().mensagem();
        EXPECT_NE((*modulo)->mensagem, nullptr);
        EXPECT_NE((*modulo)->novoIconeBandeja, nullptr);
        // Without a display the box is not shown and the caller writes the text where it can.
        const apoio::AmbienteTemporario semX("DISPLAY", std::nullopt);
        const apoio::AmbienteTemporario semWayland("WAYLAND_DISPLAY", std::nullopt);
        EXPECT_FALSE((*modulo)->mensagem("título", "texto"));
        return;
    }
    ASSERT_FALSE(modulo.has_value());
    const std::string& mensagem = modulo.error().mensagem();
    const std::string inicio = caso.inicio(pasta.caminho());
    if (caso.fim.empty()) {
        EXPECT_EQ(mensagem, inicio);
    } else {
        EXPECT_TRUE(mensagem.starts_with(inicio)) << mensagem;
        EXPECT_TRUE(mensagem.ends_with(caso.fim)) << mensagem;
    }
}

INSTANTIATE_TEST_SUITE_P(Linux, ModuloTela, ::testing::ValuesIn(casosModulo),
                         [](const auto& caso) { return std::string(caso.param.nome); });

}  // namespace
