// Real readers recorded in the shared data (leitores-gravados/<driver>/): the udev description of the
// device (`device`), its USB traffic while it took one finger (`capture.ioctl` for the device node, or
// `capture.pcapng` for the sysfs device) and the image libfprint made of that traffic (`capture.png`).
// Replayed by umockdev-run, the installed libfprint runs the reader's real driver against the recording.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "plataforma/png.hpp"

namespace teste {

struct LeitorGravado {
    std::string driver;     // libfprint's driver, which names the reader's folder
    std::string descricao;  // the name libfprint gives the reader
};

// The driver names the reader in GoogleTest's messages.
inline void PrintTo(const LeitorGravado& leitor, std::ostream* saida) {
    *saida << leitor.driver;
}

// The seven recordings the installed libfprint replays to the end.
extern const std::vector<LeitorGravado> kLeitoresGravados;

// The reader's folder: its `device`, its recording and `capture.png`.
std::filesystem::path pastaDoGravado(const LeitorGravado& leitor);

// Why the recording cannot be replayed here (the shared data is missing); empty when it can.
std::string gravadoIndisponivel(const LeitorGravado& leitor);

// env with libfprint's settings for a replay, before the program to run: emulation mode, and the reader's
// driver alone (every other driver would probe the recorded device too, and one of them aborts). In a
// sanitizer build the replay's preloaded library comes before the sanitizer's runtime, which the runtime
// is told to accept.
std::vector<std::string> ambienteDoLibfprint(const LeitorGravado& leitor);

// umockdev-run with the reader's device and recording, then ambienteDoLibfprint: the program to run and
// its arguments follow.
std::vector<std::string> reproducaoDoGravado(const LeitorGravado& leitor);

// The image libfprint made of the recording: the red channel of `capture.png`, whose three channels are
// the grey the driver produced.
plataforma::ImagemCinza imagemDoGravado(const LeitorGravado& leitor);

// How the grey PNG file `png` differs from `esperada` (its size, or how many pixels differ); empty when
// it holds the same image.
std::string diferencaDaImagem(const std::filesystem::path& png, const plataforma::ImagemCinza& esperada);

}  // namespace teste
