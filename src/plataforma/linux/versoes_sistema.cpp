#include "plataforma/versoes_sistema.hpp"

#include <sys/utsname.h>

#include <fstream>

namespace plataforma {
namespace {

// PRETTY_NAME of os-release, without its quotes.
std::string nomeDaDistribuicao() {
    std::ifstream arquivo("/etc/os-release");
    for (std::string linha; std::getline(arquivo, linha);) {
        if (!linha.starts_with("PRETTY_NAME=")) continue;
        std::string valor = linha.substr(12);
        if (valor.size() >= 2 && valor.front() == '"' && valor.back() == '"')
            valor = valor.substr(1, valor.size() - 2);
        return valor;
    }
    return "distribuição desconhecida";
}

}  // namespace

std::string versaoDoSistema() {
    utsname u{};
    if (uname(&u) != 0) return nomeDaDistribuicao() + ", núcleo desconhecido";
    return nomeDaDistribuicao() + ", núcleo " + u.sysname + " " + u.release + " " + u.machine;
}

// libfprint tells no version at run time: the one the program was built against, which the package's
// dependency keeps installed.
std::string versaoDaBiometria() {
    return "libfprint " VESTRIO_VERSAO_LIBFPRINT;
}

}  // namespace plataforma
