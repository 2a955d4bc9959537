/*
 * Parses the quality option and stores it as an optional number, in which an empty value means no
 * minimum. The file is written only after the text has been accepted, so a wrong value leaves the
 * stored one as it was.
 */
#include "agente/entrada/qualidade_minima.hpp"

#include <charconv>
#include <optional>

#include "agente/config/configuracao.hpp"
#include "nucleo/formatacao.hpp"
#include "nucleo/texto.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/textos_sistema.hpp"

namespace agente {
namespace {

// The minimum the option names: a whole number from 1 to 100, or none for 0 and "nenhuma".
nucleo::Resultado<std::optional<int>> lerMinimo(const std::string& texto) {
    if (nucleo::igualSemCaixa(texto, "nenhuma")) return std::optional<int>();
    int n = -1;
    const auto [fim, ec] = std::from_chars(texto.data(), texto.data() + texto.size(), n);
    // "85" passes; "101" is out of range, "8.5" stops at the dot, and an empty text sets `ec`.
    if (ec != std::errc() || fim != texto.data() + texto.size() || n < 0 || n > 100)
        return nucleo::falha(nucleo::Erro(
            "-qualidade precisa ser um número inteiro de 1 a 100, ou 0 (ou \"nenhuma\") para enviar a "
            "primeira leitura como antes"));
    // Zero becomes the empty optional, so a number passed on is from 1 to 100.
    if (n == 0) return std::optional<int>();
    return std::optional<int>(n);
}

}  // namespace

nucleo::Status definirQualidadeMinima(const std::string& texto, std::ostream& saida) {
    const auto minimo = lerMinimo(texto);
    if (!minimo) return nucleo::falha(minimo.error());
    const auto caminho = caminhoConfigPosto();
    if (auto r = salvarQualidadeMinimaDoPosto(caminho, *minimo); !r)
        return nucleo::falha(nucleo::erroF("salvar %s: %w (rode como %s)", plataforma::textoCaminho(caminho),
                                           r.error(), plataforma::textosSistema().administrador));
    // `minimo` was checked for errors above; `*minimo` tells whether there is a minimum and
    // `**minimo` is its number.
    if (*minimo)
        saida << "O posto vai pedir o dedo de novo até a leitura chegar à qualidade " << **minimo
              << " (de 0 a 100), e envia a melhor se o pedido acabar antes.\n";
    else
        saida << "O posto vai enviar a primeira leitura, qualquer que seja a qualidade.\n";
    return {};
}

}  // namespace agente
