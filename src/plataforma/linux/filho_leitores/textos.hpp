// The sentences about the readers libfprint drives, the same in the station and in the readers' process.
#pragma once

#include "plataforma/leitores.hpp"

namespace plataforma::filho {

const TextosLeitores& textosDoLibfprint();

}  // namespace plataforma::filho
