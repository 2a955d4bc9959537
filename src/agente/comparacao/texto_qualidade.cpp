#include "agente/comparacao/texto_qualidade.hpp"

#include "nucleo/formatacao.hpp"

namespace agente {

std::string textoQualidade(const motor::Qualidade& q) {
    return nucleo::formatar("qualidade %d (%s), %d minúcias", q.Nota, motor::palavraQualidade(q.Nota),
                            q.Minucias);
}

}  // namespace agente
