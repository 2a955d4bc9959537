#include "plataforma/comum/arquivo_temporario.hpp"

#include <chrono>
#include <random>
#include <string>
#include <string_view>

#include "nucleo/formatacao.hpp"
#include "plataforma/arquivos.hpp"

namespace plataforma {
namespace {

constexpr std::string_view kFim = ".tmp";
constexpr std::size_t kDigitos = 8;

bool hexadecimal(std::string_view s) {
    return s.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// "<nome>.<8 hex>.tmp" for the file's own name.
bool eTemporarioDe(std::string_view candidato, std::string_view nome) {
    if (candidato.size() != nome.size() + 1 + kDigitos + kFim.size()) return false;
    if (!candidato.starts_with(nome) || candidato[nome.size()] != '.' || !candidato.ends_with(kFim))
        return false;
    return hexadecimal(candidato.substr(nome.size() + 1, kDigitos));
}

}  // namespace

std::filesystem::path caminhoTemporario(const std::filesystem::path& caminho) {
    std::random_device aleatorio;
    std::filesystem::path temporario = caminho;
    temporario += nucleo::formatar(".%08x.tmp", aleatorio());
    return temporario;
}

nucleo::Status conferirSubstituivel(const std::filesystem::path& caminho) {
    if (const auto ocupante = ocupanteDe(caminho); ocupante && *ocupante == Ocupante::outro)
        return nucleo::falha(nucleo::Erro::comCarga(
            nucleo::formatar(
                "%s não é um arquivo comum (é um dispositivo, um pipe ou um soquete) e não é substituído",
                textoCaminho(caminho)),
            NaoEArquivoComum{}));
    return {};
}

void removerTemporariosAbandonados(const std::filesystem::path& caminho) {
    const std::string nome = textoCaminho(caminho.filename());
    const std::filesystem::path onde = caminho.has_parent_path() ? caminho.parent_path() : ".";
    const auto limite = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(1);
    std::error_code ec;
    std::filesystem::directory_iterator pasta(onde, ec);
    for (; !ec && pasta != std::filesystem::directory_iterator(); pasta.increment(ec)) {
        const std::filesystem::path& candidato = pasta->path();
        if (!eTemporarioDe(textoCaminho(candidato.filename()), nome)) continue;
        std::error_code ecArquivo;
        const auto modificado = std::filesystem::last_write_time(candidato, ecArquivo);
        if (!ecArquivo && modificado < limite) std::filesystem::remove(candidato, ecArquivo);
    }
}

}  // namespace plataforma
