#include "agente/diagnostico/verificacao.hpp"

#include "nucleo/formatacao.hpp"
#include "nucleo/json.hpp"

namespace agente {
namespace {

void escrever(nucleo::EscritorJSON& j, const Verificacao& v) {
    j.abrirObjeto().chave("Nome").texto(v.Nome).chave("OK").booleano(v.OK).chave("Aviso").booleano(v.Aviso);
    j.chave("Detalhe").texto(v.Detalhe).chave("Solucao").texto(v.Solucao).fecharObjeto();
}

}  // namespace

std::string jsonVerificacao(const Verificacao& v) {
    nucleo::EscritorJSON j;
    escrever(j, v);
    return j.resultado();
}

std::string jsonVerificacoes(const std::vector<Verificacao>& verificacoes) {
    nucleo::EscritorJSON j;
    j.abrirLista();
    for (const Verificacao& v : verificacoes)
        escrever(j, v);
    j.fecharLista();
    return j.resultado();
}

int imprimirVerificacoes(std::ostream& saida, const std::vector<Verificacao>& verificacoes) {
    int falhas = 0;
    for (const Verificacao& v : verificacoes) {
        const char* rotulo = "[ OK  ]";
        if (!v.OK) {
            rotulo = "[FALHA]";
            ++falhas;
        } else if (v.Aviso) {
            rotulo = "[AVISO]";
        }
        saida << rotulo << ' ' << v.Nome << '\n' << "        " << v.Detalhe << '\n';
        if (!v.OK && !v.Solucao.empty()) saida << "        Como resolver: " << v.Solucao << '\n';
    }
    saida.flush();
    return falhas;
}

int imprimirDiagnostico(std::ostream& saida, const std::vector<Verificacao>& verificacoes) {
    const int falhas = imprimirVerificacoes(saida, verificacoes);
    if (falhas > 0) {
        saida << '\n'
              << nucleo::formatar(
                     "%d problema(s) encontrado(s). Resolva na ordem acima e rode o diagnóstico de novo.\n",
                     falhas);
    } else {
        saida << "\nTudo certo: o leitor está pronto para uso.\n";
    }
    saida.flush();
    return falhas;
}

}  // namespace agente
