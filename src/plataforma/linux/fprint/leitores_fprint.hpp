// The readers as libfprint drives them, in the process that loaded it (the readers' process).
#pragma once

#include "plataforma/leitores.hpp"

namespace plataforma {

const Leitores& leitoresFprint();

}  // namespace plataforma
