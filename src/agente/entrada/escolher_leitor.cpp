/*
 * Turns the reader number typed by the user into that reader's identity and stores the identity,
 * not the number. The number is looked up in a listing made at that moment, so it is not a lasting
 * name for a reader.
 */
#include "agente/entrada/escolher_leitor.hpp"

#include <charconv>

#include "agente/captura/leitores_numerados.hpp"
#include "agente/config/configuracao.hpp"
#include "nucleo/formatacao.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/textos_sistema.hpp"

namespace agente {
namespace {

// Returns an empty identity for 0, which stands for any reader, without listing, so the tie can be
// removed with no reader connected. Other numbers must match one in the current list.
nucleo::Resultado<std::string> identidadeDoNumero(int numero, const plataforma::Leitores& leitores) {
    if (numero == 0) return std::string();
    const auto lista = leitores.listar();
    if (!lista) return nucleo::falha(lista.error());
    for (const LeitorNumerado& l : numerarLeitores(*lista))
        if (l.Numero == numero) return l.Identidade;
    return nucleo::falha(nucleo::erroF(
        "nenhum leitor #%d conectado: rode \"connector-tavrino leitores\" e use um dos números listados",
        numero));
}

}  // namespace

nucleo::Status escolherLeitor(const std::string& numero, std::ostream& saida,
                              const plataforma::Leitores& leitores) {
    int n = -1;
    const auto [fim, ec] = std::from_chars(numero.data(), numero.data() + numero.size(), n);
    // The whole text must be a number: "2x" parses as 2 but stops before the end, "-1" parses and
    // fails the sign test, and an empty or overflowing text sets `ec`.
    if (ec != std::errc() || fim != numero.data() + numero.size() || n < 0)
        return nucleo::falha(nucleo::Erro(
            "-leitor precisa ser o número de um leitor em \"connector-tavrino leitores\", ou 0 para qualquer "
            "leitor"));
    const auto identidade = identidadeDoNumero(n, leitores);
    if (!identidade) return nucleo::falha(identidade.error());

    const auto caminho = caminhoConfigPosto();
    if (auto r = salvarLeitorDoPosto(caminho, *identidade); !r)
        return nucleo::falha(nucleo::erroF("salvar %s: %w (rode como %s)", plataforma::textoCaminho(caminho),
                                           r.error(), plataforma::textosSistema().administrador));
    if (identidade->empty())
        saida << "O posto vai ler do primeiro leitor que receber um dedo, qualquer que seja.\n";
    else
        saida << "O posto vai ler só do leitor #" << n << ": " << *identidade
              << " (se ele estiver desconectado, lê de qualquer leitor).\n";
    return {};
}

}  // namespace agente
