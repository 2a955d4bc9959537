// Windows' readers: the biometric framework's, through the table of winbio.dll.
#include "plataforma/leitores.hpp"

#include "plataforma/winbio/leitores_winbio.hpp"

namespace plataforma {

const Leitores& leitoresDoSistema() {
    static const LeitoresWinBio leitores(funcoesWinBio());
    return leitores;
}

}  // namespace plataforma
