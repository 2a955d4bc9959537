// Access to the shared test data and helpers to read the engine's intermediate data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "motor/extrator.hpp"
#include "motor/reserva_trabalho.hpp"
#include "motor/transparencia.hpp"

namespace motor::teste {

// The shared data folder, when the environment names one that exists.
std::optional<std::filesystem::path> dadosCompartilhados();

// Skips the current test when the shared data folder is absent.
#define PULAR_SEM_DADOS(pasta)                                                             \
    const auto pasta##_opcional = ::motor::teste::dadosCompartilhados();                   \
    if (!pasta##_opcional)                                                                 \
        GTEST_SKIP() << "sem dados compartilhados (VESTRIO_DADOS_COMPARTILHADOS ausente)"; \
    const std::filesystem::path pasta = *pasta##_opcional

// The template of a PNG image at `dpi`, extracted on one thread with the caller's work reserve; none
// when the file does not decode to a `largura` x `altura` image.
std::optional<ModeloDigital> extrairPng(const std::filesystem::path& png, double dpi, int largura, int altura,
                                        ReservaTrabalho& reserva);

std::vector<std::uint8_t> lerArquivo(const std::filesystem::path& caminho);
std::vector<std::string> lerLinhas(const std::filesystem::path& caminho);

// The grey pixels of a test-vector input: a raw file of the vector folder, or "mosaic", the 2x2
// mosaic of the three 388x374 images (probe, matching / nonmatching, probe).
std::vector<std::uint8_t> cinzaDoVetor(const std::filesystem::path& pasta, const std::string& nome);

// A template as the reference printed it: name, size and minutiae (direction as float bits).
struct ModeloReferencia {
    std::string nome;
    int largura = 0;
    int altura = 0;
    std::vector<MinuciaInterna> minucias;
};
std::vector<ModeloReferencia> lerModelos(const std::filesystem::path& arquivo);

// A sink that takes every key and keeps the last data of each.
class Gravador final : public Transparencia {
  public:
    bool Accepts(std::string_view) const override { return true; }
    nucleo::Status Accept(std::string_view chave, std::string_view mime,
                          std::span<const std::byte> dados) override;
    const std::vector<std::byte>& operator[](const std::string& chave) const;

  private:
    std::map<std::string, std::vector<std::byte>, std::less<>> dados_;
};

// Readers of the serialised forms.
struct ResumoMatriz {
    int largura = 0;
    int altura = 0;
    double soma = 0;  // sum of the cells (true cells for booleans), row by row
};
ResumoMatriz resumirMatrizReal(std::span<const std::byte> dados);
ResumoMatriz resumirMatrizBool(std::span<const std::byte> dados);
int contarNos(std::span<const std::byte> esqueleto);
std::vector<MinuciaInterna> lerMinucias(std::span<const std::byte> dados);

}  // namespace motor::teste
