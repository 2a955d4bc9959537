#include "plataforma/leitores.hpp"

namespace plataforma {

std::string dicaDaFalha(const nucleo::Erro& erro) {
    const FalhaLeitor* f = erro.procurar<FalhaLeitor>();
    return f != nullptr ? f->Dica : "";
}

}  // namespace plataforma
