// Archives of the stored zip writer read back by standard tools: Info-ZIP's `unzip -t` and Python's
// zipfile module (names, contents, dates).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "nucleo/zip.hpp"

namespace {

std::filesystem::path pastaZipTeste() {
    auto p = std::filesystem::temp_directory_path() / ("vestrio-zip-" + std::to_string(::getpid()));
    std::filesystem::create_directories(p);
    return p;
}

std::string lerTudoZip(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::string hexadecimal(std::string_view bytes) {
    static constexpr char kDigitos[] = "0123456789abcdef";
    std::string h;
    for (const unsigned char c : bytes) {
        h += kDigitos[c >> 4];
        h += kDigitos[c & 15];
    }
    return h;
}

class ZipLidoPorFerramentas : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::system("command -v unzip >/dev/null && command -v python3 >/dev/null") != 0)
            GTEST_SKIP() << "unzip ou python3 ausente: rode scripts/instalar-dependencias.sh";
    }
    void TearDown() override { std::filesystem::remove_all(pasta); }
    std::filesystem::path pasta = pastaZipTeste();
};

TEST_F(ZipLidoPorFerramentas, UnzipEPythonLeemNomesConteudosEDatas) {
    std::string todosOsBytes;
    for (int i = 0; i < 256; ++i)
        todosOsBytes += static_cast<char>(i);
    const std::vector<nucleo::ArquivoNoZip> arquivos{
        {"diagnostico.txt", "[ OK  ] Leitor\n        visto\n"},
        {"vazio.log", ""},
        {"pasta/leitura ção.bin", todosOsBytes},
    };
    const auto zip = nucleo::montarZip(
        arquivos, {.ano = 2026, .mes = 12, .dia = 17, .hora = 13, .minuto = 5, .segundo = 43});
    ASSERT_TRUE(zip.has_value());
    const auto arquivoZip = pasta / "pacote.zip";
    std::ofstream(arquivoZip, std::ios::binary) << *zip;

    EXPECT_EQ(std::system(
                  ("unzip -tq '" + arquivoZip.string() + "' > '" + (pasta / "unzip.txt").string() + "' 2>&1")
                      .c_str()),
              0)
        << lerTudoZip(pasta / "unzip.txt");

    std::ofstream(pasta / "ler.py") << "import sys, zipfile\n"
                                       "with zipfile.ZipFile(sys.argv[1]) as z:\n"
                                       "    assert z.testzip() is None\n"
                                       "    for i in z.infolist():\n"
                                       "        print(i.filename, i.compress_type, i.date_time, "
                                       "z.read(i).hex(), sep='|')\n";
    ASSERT_EQ(std::system(("python3 '" + (pasta / "ler.py").string() + "' '" + arquivoZip.string() + "' > '" +
                           (pasta / "python.txt").string() + "' 2>&1")
                              .c_str()),
              0)
        << lerTudoZip(pasta / "python.txt");
    std::string esperado;
    for (const auto& a : arquivos)
        esperado += a.nome + "|0|(2026, 12, 17, 13, 5, 42)|" + hexadecimal(a.conteudo) + "\n";
    EXPECT_EQ(lerTudoZip(pasta / "python.txt"), esperado);
}

}  // namespace
