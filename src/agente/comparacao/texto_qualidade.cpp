#include "agente/comparacao/texto_qualidade.hpp"

#include "nucleo/formatacao.hpp"

namespace agente {

std::string textoQualidade(const motor::Qualidade& q) {
    return nucleo::formatar("qualidade %d (%s), %d minúcias", q.Nota, motor::palavraQualidade(q.Nota),
                            q.Minucias);
}

std::string_view dicaQualidade(const motor::Qualidade& q) {
    return motor::palavraQualidade(q.Nota) == "boa" ? std::string_view() : dicaLeituraRuim;
}

std::string textoAbaixoDaMinima(const motor::Qualidade& q, int minimo) {
    const std::string_view dica = dicaQualidade(q);
    return nucleo::formatar("%s, abaixo da mínima %d: %s%sencoste o dedo de novo", textoQualidade(q), minimo,
                            dica, dica.empty() ? "" : "; ");
}

}  // namespace agente
