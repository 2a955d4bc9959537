#include "leitor_de_teste.hpp"

#include <regex>

#include "linux/dispositivo_virtual.hpp"

namespace teste {

struct LeitorDeTeste::Estado {
    DispositivoVirtual dispositivo;
};

LeitorDeTeste::LeitorDeTeste() : e_(std::make_unique<Estado>()) {}
LeitorDeTeste::~LeitorDeTeste() = default;

bool LeitorDeTeste::entregar(const plataforma::ImagemCinza& imagem, std::uint32_t,
                             const std::function<bool()>& esperando) {
    return e_->dispositivo.entregar(imagem, esperando);
}

bool LeitorDeTeste::falharCapturaRuim(const std::function<bool()>& esperando) {
    return e_->dispositivo.injetar(-1, 0, esperando);  // retry, FP_DEVICE_RETRY_GENERAL
}

std::uint32_t LeitorDeTeste::unidadeRelatada(std::uint32_t) const {
    return 1;  // the only virtual imaging device
}

std::string LeitorDeTeste::listagemEsperada() const {
    return "#1  libfprint virtual_image  (Virtual image device for debugging)\n    0\n";
}

const std::filesystem::path& LeitorDeTeste::pasta() const {
    return e_->dispositivo.pasta();
}

// libfprint's virtual device warns on the error output when the test's feeder connects while the device
// still reads an earlier connection: those lines are the test reader's, not the program's.
Execucao executarVestrio(const std::vector<std::string>& args, const std::filesystem::path& pasta) {
    static const std::regex avisoDoLeitorVirtual(
        R"(\n?\(process:[0-9]+\): libfprint-virtual_image-WARNING \*\*: [^\n]*\n)");
    auto execucao = executarPrograma(VESTRIO_EXECUTAVEL, args, pasta);
    execucao.erros = std::regex_replace(execucao.erros, avisoDoLeitorVirtual, "");
    return execucao;
}

}  // namespace teste
