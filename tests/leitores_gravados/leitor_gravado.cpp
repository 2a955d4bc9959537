/*
 * Turns a recorded reader's folder into what the tests need: a reason to skip, the command prefix
 * that replays the recording, and the expected image. Paths all derive from pastaDoGravado, which
 * depends on an environment variable, so tests call gravadoIndisponivel first and skip when it
 * returns text. The prefix is built as an argument list to which the caller appends the program.
 * The expected image is decoded here with libpng, and diferencaDaImagem checks a PNG produced by
 * the program against it.
 */
#include "leitor_gravado.hpp"

#include <png.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "nucleo/formatacao.hpp"
#include "plataforma/arquivos.hpp"

namespace teste {
namespace {

// The first line of `arquivo` that starts with `inicio`, without it; empty when there is none.
std::string linhaQueComeca(const std::filesystem::path& arquivo, const std::string& inicio) {
    std::ifstream f(arquivo);
    for (std::string linha; std::getline(f, linha);)
        if (linha.starts_with(inicio)) return linha.substr(inicio.size());
    return "";
}

}  // namespace

std::filesystem::path pastaDoGravado(const LeitorGravado& leitor) {
    const char* dados = std::getenv("VESTRIO_DADOS_COMPARTILHADOS");
    // An empty path tells gravadoIndisponivel that the variable is unset, which it reports apart
    // from a missing recording.
    if (dados == nullptr) return {};
    return std::filesystem::path(dados) / "leitores-gravados" / leitor.driver;
}

const std::vector<LeitorGravado> kLeitoresGravados = {
    {"aes3500", "AuthenTec AES3500"},
    {"egis0570", "Egis Technology Inc. (aka. LighTuning) 0570"},
    {"elan", "ElanTech Fingerprint Sensor"},
    {"nb1010", "NextBiometrics NB-1010-U"},
    {"upektc_img", "Upek TouchChip Fingerprint Coprocessor"},
    {"vfs301", "Validity VFS301"},
    {"vfs7552", "Validity VFS7552"},
};

std::string gravadoIndisponivel(const LeitorGravado& leitor) {
    const auto pasta = pastaDoGravado(leitor);
    if (pasta.empty()) return "sem dados compartilhados (VESTRIO_DADOS_COMPARTILHADOS ausente)";
    // The error_code overload keeps exists() from throwing, so a folder that cannot be examined
    // also counts as a missing recording. Only `device` is checked here.
    std::error_code ec;
    if (!std::filesystem::exists(pasta / "device", ec))
        return "sem a gravação do leitor " + leitor.driver + " em " + pasta.string() +
               " (dados compartilhados ausentes)";
    return "";
}

std::vector<std::string> ambienteDoLibfprint(const LeitorGravado& leitor) {
    const char* asan = std::getenv("ASAN_OPTIONS");
    // Options already in ASAN_OPTIONS are kept and the new one is appended after a colon:
    // "detect_leaks=0" becomes "detect_leaks=0:verify_asan_link_order=0". When the variable is
    // unset the value just begins with the colon.
    return {"/usr/bin/env", "FP_DEVICE_EMULATION=1", "FP_DRIVERS_WHITELIST=" + leitor.driver,
            "ASAN_OPTIONS=" + std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0"};
}

std::vector<std::string> reproducaoDoGravado(const LeitorGravado& leitor) {
    const auto pasta = pastaDoGravado(leitor);
    const auto dispositivo = pasta / "device";
    std::vector<std::string> r = {VESTRIO_UMOCKDEV_RUN, "-d", dispositivo.string()};
    // An ioctl recording replays on the device node its first line names, a pcap one on the sysfs device.
    if (const auto ioctl = pasta / "capture.ioctl"; std::filesystem::exists(ioctl)) {
        // The rest of the "@DEV " line goes before the equals sign: "@DEV /dev/x" gives "/dev/x="
        // followed by the recording's path.
        r.insert(r.end(), {"-i", linhaQueComeca(ioctl, "@DEV ") + "=" + ioctl.string()});
    } else {
        // The "P: " line holds the device path without its /sys prefix, so "P: /devices/x" becomes
        // "/sys/devices/x=" and the capture's path.
        r.insert(r.end(), {"-p", "/sys" + linhaQueComeca(dispositivo, "P: ") + "=" +
                                     (pasta / "capture.pcapng").string()});
    }
    // Ends umockdev-run's own options, so that what follows is taken as the program to run and its
    // arguments.
    r.push_back("--");
    const auto ambiente = ambienteDoLibfprint(leitor);
    r.insert(r.end(), ambiente.begin(), ambiente.end());
    return r;
}

plataforma::ImagemCinza imagemDoGravado(const LeitorGravado& leitor) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    const std::string arquivo = (pastaDoGravado(leitor) / "capture.png").string();
    if (png_image_begin_read_from_file(&png, arquivo.c_str()) == 0)
        throw std::runtime_error(arquivo + ": " + png.message);
    // Releases libpng's read state on every exit from here on, the exception below included.
    // Freeing an image that is already finished does nothing.
    const std::unique_ptr<png_image, decltype(&png_image_free)> liberar(&png, png_image_free);
    // The format must be set between the two read calls: it decides both the conversion and
    // PNG_IMAGE_SIZE. RGB takes 3 bytes per pixel, so a 2x2 image fills 12 bytes and the loop
    // below keeps bytes 0, 3, 6 and 9.
    png.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(png));
    if (png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr) == 0)
        throw std::runtime_error(arquivo + ": " + png.message);
    plataforma::ImagemCinza imagem{static_cast<int>(png.width), static_cast<int>(png.height), {}};
    for (std::size_t i = 0; i < rgb.size(); i += 3)
        imagem.pixels.push_back(rgb[i]);
    return imagem;
}

std::string diferencaDaImagem(const std::filesystem::path& png, const plataforma::ImagemCinza& esperada) {
    const auto bytes = plataforma::lerArquivo(png);
    if (!bytes) return "arquivo ilegível: " + bytes.error().mensagem();
    const auto imagem = plataforma::decodificarPNG(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
    if (!imagem) return "PNG ilegível: " + imagem.error().mensagem();
    // Sizes are compared first because the pixel loop uses one index for both images, which needs
    // equal dimensions.
    if (imagem->largura != esperada.largura || imagem->altura != esperada.altura)
        return nucleo::formatar("%dx%d px em vez de %dx%d", imagem->largura, imagem->altura, esperada.largura,
                                esperada.altura);
    std::size_t diferentes = 0;
    // Pixels must match exactly: a difference of one grey level counts as much as a large one.
    for (std::size_t i = 0; i < esperada.pixels.size(); ++i)
        diferentes += imagem->pixels[i] != esperada.pixels[i] ? 1 : 0;
    if (diferentes == 0) return "";
    return nucleo::formatar("%d de %d pixels diferentes", diferentes, esperada.pixels.size());
}

}  // namespace teste
