/*
 * Backs the shared test reader with a folder that the test winbio.dll polls. The constructor
 * prepares the folder and names it in the environment, which programs started afterwards inherit;
 * images and failures are then published as files there, and each call waits for the capture to
 * end.
 */
#include <windows.h>

#include <fstream>
#include <thread>

#include "../leitor_de_teste.hpp"
#include "plataforma/winbio/registro_bir.hpp"
#include "plataforma/windows/texto_windows.hpp"

namespace teste {

struct LeitorDeTeste::Estado {
    std::filesystem::path pasta;
};

// The test winbio.dll reads its folder from VESTRIO_TESTE_WINBIO: a capture waits there for
// "amostra-<unit>.bir", and "falha.txt" ("<HRESULT hex> <reject detail hex>") makes it fail.
LeitorDeTeste::LeitorDeTeste() : e_(std::make_unique<Estado>()) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    e_->pasta = std::filesystem::path(temp) / ("vestrio-leitor-" + std::to_string(GetCurrentProcessId()));
    // Clears what an earlier process with the same id may have left, since an old sample or
    // failure file would answer the first capture.
    std::filesystem::remove_all(e_->pasta);
    std::filesystem::create_directories(e_->pasta);
    SetEnvironmentVariableW(L"VESTRIO_TESTE_WINBIO", e_->pasta.wstring().c_str());
    // Must agree with the two readers in `listagemEsperada`.
    SetEnvironmentVariableW(L"VESTRIO_TESTE_WINBIO_UNIDADES", L"2");
}

LeitorDeTeste::~LeitorDeTeste() {
    std::error_code ec;
    std::filesystem::remove_all(e_->pasta, ec);
}

namespace {

// Writes the file whole under its final name, then waits for the capture to end.
bool publicar(const std::filesystem::path& pasta, const std::string& nome, const std::string& conteudo,
              const std::function<bool()>& esperando) {
    const auto temporario = pasta / "publicando.tmp";
    {
        std::ofstream f(temporario, std::ios::binary);
        f.write(conteudo.data(), static_cast<std::streamsize>(conteudo.size()));
    }
    // The stream is closed by the block above, so the file is complete before it gets the name the
    // DLL looks for; a poll cannot read half a sample.
    std::filesystem::rename(temporario, pasta / nome);
    // Waits at most 600 x 50 ms = 30 s, plus the time the predicate takes.
    for (int i = 0; i < 600 && esperando(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return !esperando();
}

}  // namespace

bool LeitorDeTeste::entregar(const plataforma::ImagemCinza& imagem, std::uint32_t unidade,
                             const std::function<bool()>& esperando) {
    const auto bir = plataforma::montarRegistroBIR(imagem, 500);
    return publicar(e_->pasta, "amostra-" + std::to_string(unidade) + ".bir",
                    std::string(bir.begin(), bir.end()), esperando);
}

bool LeitorDeTeste::falharCapturaRuim(const std::function<bool()>& esperando) {
    // Read as HRESULT 0x80098008 and detail 0x7, the two numbers in `erroCapturaRuim`. The DLL
    // does not delete this file and looks for it before the samples, so later captures from this
    // folder fail the same way.
    return publicar(e_->pasta, "falha.txt", "80098008 7", esperando);
}

std::string LeitorDeTeste::erroCapturaRuim() const {
    return "ERRO: captura ruim (motivo WBF 0x7): WinBioCaptureSample falhou (HRESULT 0x80098008): limpe o "
           "leitor e "
           "encoste o dedo de novo, parado e sem arrastar\n";
}

std::uint32_t LeitorDeTeste::unidadeRelatada(std::uint32_t unidade) const {
    return unidade;
}

std::string LeitorDeTeste::listagemEsperada() const {
    return "#1  Vestrio Testes Leitor 1  (Leitor de teste número 1)\n    USB\\VID_0000&PID_0001\\1\n"
           "#2  Vestrio Testes Leitor 2  (Leitor de teste número 2)\n    USB\\VID_0000&PID_0002\\2\n";
}

const std::filesystem::path& LeitorDeTeste::pasta() const {
    return e_->pasta;
}

Execucao executarVestrio(const std::vector<std::string>& args, const std::filesystem::path& pasta) {
    return executarPrograma(VESTRIO_EXECUTAVEL, args, pasta);
}

}  // namespace teste
