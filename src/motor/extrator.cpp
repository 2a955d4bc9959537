#include "motor/extrator.hpp"

#include <array>
#include <optional>
#include <string>
#include <utility>

#include "motor/afinamento.hpp"
#include "motor/angulos.hpp"
#include "motor/binarizacao.hpp"
#include "motor/equalizacao.hpp"
#include "motor/esqueleto.hpp"
#include "motor/filtros_esqueleto.hpp"
#include "motor/histogramas.hpp"
#include "motor/mapa_blocos.hpp"
#include "motor/mascara_blocos.hpp"
#include "motor/orientacao.hpp"
#include "motor/reserva_trabalho.hpp"
#include "motor/suavizacao.hpp"
#include "motor/trabalhadores.hpp"

namespace motor {

namespace {

// One of the two skeletons (ridges, valleys): processed on its own worker, its intermediate data
// kept until both are done so that the sink is only ever called from one thread.
struct Ramo {
    std::string prefixo;
    const MatrizBool* binaria;
    TipoMinucia tipo;
    std::vector<std::pair<std::string, std::vector<std::byte>>> dados;
    std::vector<MinuciaInterna> minucias;

    template <class T>
    void guardar(const Transparencia& t, const std::string& chave, const T& valor) {
        if (t.Accepts(chave)) dados.emplace_back(chave, serializar(valor));
    }

    void processar(const Transparencia& t) {
        const MatrizBool afinada = afinar(*binaria);
        guardar(t, prefixo + "thinned-skeleton", afinada);
        Esqueleto esqueleto(afinada);
        guardar(t, prefixo + "traced-skeleton", esqueleto);
        filtrarEsqueleto(
            esqueleto, [&](std::string_view etapa) { guardar(t, prefixo + std::string(etapa), esqueleto); });
        coletarMinucias(esqueleto, tipo, minucias);
    }
};

}  // namespace

nucleo::Resultado<ModeloDigital> extrairModelo(const ImagemDigital& imagem, Transparencia& transparencia,
                                               Trabalhadores& trabalhadores, ReservaTrabalho& reserva) {
    const ReservaTrabalho::Uso uso(reserva);
    Publicador publicar(transparencia);
    publicar("decoded-image", imagem.tinta);
    const std::optional<Matriz<double>> reescalada = escalarPara500(imagem, trabalhadores);
    const Matriz<double>& escalada = reescalada ? *reescalada : imagem.tinta;
    publicar("scaled-image", escalada);
    const int w = escalada.largura();
    const int h = escalada.altura();

    const MapaBlocos mapa(w, h);
    const Histogramas histogramas = histogramasBlocos(mapa, escalada, trabalhadores);
    const Matriz<double> contraste = contrasteRecortado(mapa, histogramas);
    publicar("contrast", contraste);
    const MatrizBool absoluta = mascaraAbsoluta(contraste);
    publicar("absolute-contrast-mask", absoluta);
    const MatrizBool relativa = mascaraRelativa(contraste, static_cast<long long>(w) * h);
    publicar("relative-contrast-mask", relativa);
    const MatrizBool mascara = filtrarMascara(absoluta, relativa);
    publicar("filtered-mask", mascara);

    const Matriz<double> equalizada =
        equalizar(mapa, escalada, histogramasCantos(mapa, histogramas), mascara, trabalhadores);
    publicar("equalized-image", equalizada);
    const Matriz<double> orientacao = orientarBlocos(mapa, equalizada, mascara, trabalhadores);
    publicar("block-orientation", orientacao);
    const Matriz<double> paralela =
        suavizar(mapa, equalizada, orientacao, mascara, 0, linhasParalelas(), trabalhadores);
    publicar("parallel-smoothing", paralela);
    const Matriz<double> ortogonal =
        suavizar(mapa, paralela, orientacao, mascara, angulos::pi, linhasOrtogonais(), trabalhadores);
    publicar("orthogonal-smoothing", ortogonal);

    MatrizBool binaria = binarizar(mapa, paralela, ortogonal, mascara);
    publicar("binarized-image", binaria);
    const MatrizBool pixels = mascaraPixels(mapa, mascara);
    publicar("pixel-mask", pixels);
    limparBinaria(binaria, pixels, trabalhadores);
    publicar("filtered-binary-image", binaria);
    const MatrizBool vales = inverter(binaria, pixels);
    publicar("inverted-binary-image", vales);
    const MatrizBool interna = mascaraInterna(pixels);
    publicar("inner-mask", interna);

    std::array<Ramo, 2> ramos{Ramo{"ridges-", &binaria, TipoMinucia::terminacao, {}, {}},
                              Ramo{"valleys-", &vales, TipoMinucia::bifurcacao, {}, {}}};
    trabalhadores.emFaixas(2, [&](int inicio, int fim) {
        const ReservaTrabalho::Uso usoNaThread(reserva);
        for (int i = inicio; i < fim; ++i)
            ramos[static_cast<std::size_t>(i)].processar(transparencia);
    });
    ModeloDigital modelo{w, h, {}};
    for (Ramo& ramo : ramos) {
        for (const auto& [chave, dados] : ramo.dados)
            publicar.enviar(chave, dados);
        modelo.minucias.insert(modelo.minucias.end(), ramo.minucias.begin(), ramo.minucias.end());
    }
    publicar("skeleton-minutiae", modelo.minucias);
    filtrarPelaMascara(modelo.minucias, interna);
    publicar("inner-minutiae", modelo.minucias);
    removerNuvens(modelo.minucias);
    publicar("removed-minutia-clouds", modelo.minucias);
    limitarMinucias(modelo.minucias);
    publicar("top-minutiae", modelo.minucias);

    if (!publicar.status()) return nucleo::falha(publicar.status().error());
    return modelo;
}

}  // namespace motor
