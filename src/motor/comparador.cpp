#include "motor/comparador.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "motor/tolerancias.hpp"

namespace motor {

namespace {

constexpr int raizesMaximas = 70;

struct Raiz {
    int sonda;
    int candidata;
};

// Per-thread working memory, reused from one comparison to the next.
struct Rascunho {
    Pareamento pareamento;
    std::vector<Raiz> raizes;
    std::vector<std::uint8_t> vistas;  // root pairs already listed, probe-major
};

// Root pairs: probe edges matching the candidate's root edges, in the candidate's order, within
// the budget of pairs tried (duplicates included). Whether an indexed edge matches is unpredictable:
// every edge goes through the same steps, its match only deciding what they count.
void enumerarRaizes(const IndiceArestas& indice, const TemplateBusca& sonda, const TemplateBusca& candidata,
                    Rascunho& r) {
    const std::size_t nc = candidata.minucias().size();
    const std::uint32_t np = static_cast<std::uint32_t>(sonda.minucias().size());
    const std::span<const FormaAresta> formas = sonda.formas();
    const std::span<const ArestaRaiz> arestas = candidata.arestasRaiz();
    // Look-ups hit random places of the index: fetch a few edges ahead, cells first, then their runs.
    constexpr std::size_t distanciaCelula = 8;
    constexpr std::size_t distanciaArestas = 4;
    r.raizes.resize(raizesMaximas);
    std::size_t listadas = 0;
    int tentadas = 0;
    for (std::size_t i = 0; i < arestas.size() && tentadas < raizesMaximas; ++i) {
        if (i + distanciaCelula < arestas.size()) indice.anteciparCelula(arestas[i + distanciaCelula].chave);
        if (i + distanciaArestas < arestas.size())
            indice.anteciparArestas(arestas[i + distanciaArestas].chave);
        const ArestaRaiz& e = arestas[i];
        for (const std::uint32_t id : indice.buscar(e.chave)) {
            const bool compativel = formasCompativeis(formas[id], e.forma);
            const Raiz raiz{static_cast<int>(id / np), e.origem};
            std::uint8_t& vista =
                r.vistas[static_cast<std::size_t>(raiz.sonda) * nc + static_cast<std::size_t>(e.origem)];
            r.raizes[listadas] = raiz;
            listadas += compativel & (vista == 0);
            vista |= static_cast<std::uint8_t>(compativel);
            tentadas += compativel;
            if (tentadas >= raizesMaximas) break;
        }
    }
    r.raizes.resize(listadas);
}

void listarRaizes(const IndiceArestas& indice, const TemplateBusca& sonda, const TemplateBusca& candidata,
                  Rascunho& r) {
    const std::size_t nc = candidata.minucias().size();
    r.vistas.resize(std::max(r.vistas.size(), sonda.minucias().size() * nc));
    enumerarRaizes(indice, sonda, candidata, r);
    // Only the listed pairs were marked: unmark them for the next comparison.
    for (const Raiz& raiz : r.raizes)
        r.vistas[static_cast<std::size_t>(raiz.sonda) * nc + static_cast<std::size_t>(raiz.candidata)] = 0;
}

}  // namespace

Comparador::Comparador(TemplateBusca sonda) : sonda_(std::move(sonda)), indice_(sonda_) {}

Pontuacao Comparador::comparar(const TemplateBusca& candidata) const {
    candidata.antecipar();
    thread_local Rascunho r;
    listarRaizes(indice_, sonda_, candidata, r);
    r.pareamento.iniciar(sonda_, candidata);
    Pontuacao melhor;
    bool primeira = true;
    for (const Raiz& raiz : r.raizes) {
        const Pontuacao p = r.pareamento.parear(raiz.sonda, raiz.candidata);
        if (primeira || p.bruta > melhor.bruta) melhor = p;
        primeira = false;
    }
    melhor.moldada = moldarPontuacao(melhor.bruta);
    melhor.raizes = static_cast<int>(r.raizes.size());
    return melhor;
}

}  // namespace motor
