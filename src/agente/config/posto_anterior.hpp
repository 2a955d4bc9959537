// The station file kept aside while an installation changes it: an installation that fails after
// writing the server address puts back the file as it was (token included), a finished one drops the
// copy.
#pragma once

#include "nucleo/erro.hpp"

namespace agente {

// Before the installer writes the station file: a protected copy of it beside it, or, when there is no
// station file, a mark saying so. What an earlier installation left behind is replaced.
nucleo::Status guardarPostoAnterior();

// At the installation's rollback: the station file as `guardarPostoAnterior` found it (no file, when it
// found none). Without a copy or a mark, the file was never changed and is left alone.
nucleo::Status restaurarPostoAnterior();

// When the installation has finished: the copy and the mark removed.
void descartarPostoAnterior();

}  // namespace agente
