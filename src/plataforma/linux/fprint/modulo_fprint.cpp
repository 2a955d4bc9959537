// The readers' module, vestrio-fprint.so: libfprint and GLib come with it, into the readers' process
// only. Its one export serves the conversation on the socket it is given.
#include "plataforma/linux/filho_leitores/servidor.hpp"
#include "plataforma/linux/fprint/leitores_fprint.hpp"

extern "C" __attribute__((visibility("default"))) int vestrio_servir_leitores(int socket) {
    return plataforma::filho::servirLeitores(plataforma::Descritor(socket), plataforma::leitoresFprint());
}
