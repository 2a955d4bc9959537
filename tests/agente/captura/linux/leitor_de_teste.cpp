/*
 * Backs the shared test reader with libfprint's virtual device: images and bad captures are
 * forwarded to its socket, and the expected texts are those the program prints for that one
 * device. The unit asked for is ignored, as the device is always reported as 1. Program runs have
 * the feeding's own libfprint warnings removed from their error output before a test compares it.
 */
#include "../leitor_de_teste.hpp"

#include "dispositivo_virtual.hpp"

namespace teste {

struct LeitorDeTeste::Estado {
    DispositivoVirtual dispositivo;
};

LeitorDeTeste::LeitorDeTeste() : e_(std::make_unique<Estado>()) {}
// Defaulted here and not where the class is declared, because unique_ptr can delete `Estado` only
// where its definition is known.
LeitorDeTeste::~LeitorDeTeste() = default;

bool LeitorDeTeste::entregar(const plataforma::ImagemCinza& imagem, std::uint32_t,
                             const std::function<bool()>& esperando) {
    return e_->dispositivo.entregar(imagem, esperando);
}

bool LeitorDeTeste::falharCapturaRuim(const std::function<bool()>& esperando) {
    return e_->dispositivo.injetar(-1, 0, esperando);  // retry, FP_DEVICE_RETRY_GENERAL
}

std::string LeitorDeTeste::erroCapturaRuim() const {
    return "ERRO: captura ruim (libfprint: Please try again.): limpe o leitor e encoste o dedo de novo, "
           "parado e "
           "sem arrastar\n";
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

Execucao executarVestrio(const std::vector<std::string>& args, const std::filesystem::path& pasta) {
    auto execucao = executarPrograma(VESTRIO_EXECUTAVEL, args, pasta);
    execucao.erros = semAvisosDoDispositivoVirtual(execucao.erros);
    return execucao;
}

}  // namespace teste
