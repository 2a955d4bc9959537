// Windows' readers: the biometric framework's, through the table of winbio.dll.
#include "plataforma/leitores.hpp"

#include "plataforma/winbio/leitores_winbio.hpp"

namespace plataforma {

const Leitores& leitoresDoSistema() {
    static const LeitoresWinBio leitores(funcoesWinBio());
    return leitores;
}

// The framework's drivers run in its own service: this executable never plays a readers' process.
std::optional<int> servirLeitoresSeForOPapel(const std::vector<std::string>&) {
    return std::nullopt;
}

}  // namespace plataforma
