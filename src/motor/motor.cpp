#include "motor/motor.hpp"

#include "motor/comparador.hpp"
#include "motor/extrator.hpp"
#include "motor/imagem.hpp"
#include "motor/qualidade.hpp"
#include "motor/reserva_trabalho.hpp"
#include "nucleo/formatacao.hpp"

namespace motor {

const nucleo::Erro& errCapturaRuim() {
    static const nucleo::Erro erro("captura_ruim");
    return erro;
}

nucleo::Status minuciasSuficientes(int minucias) {
    if (minucias < minimoMinucias)
        return nucleo::falha(nucleo::erroF("%w: %d minúcias", errCapturaRuim(), minucias));
    return {};
}

namespace {

// The one extraction of grey pixels, handing its intermediate data to `transparencia`.
nucleo::Resultado<ModeloDigital> extrairDeCinza(int largura, int altura, std::span<const std::uint8_t> cinza,
                                                double dpi, Transparencia& transparencia) {
    carregarConfig();
    auto imagem = criarImagem(largura, altura, cinza, dpi);
    if (!imagem) return nucleo::falha(nucleo::erroF("preparar imagem: %w", imagem.error()));
    ReservaTrabalho reserva;  // one image: nothing kept once it is done
    auto extraido = extrairModelo(*imagem, transparencia, configuracao().trabalhadores, reserva);
    if (!extraido) return nucleo::falha(nucleo::erroF("extrair digital: %w", extraido.error()));
    return extraido;
}

Modelo paraModelo(const ModeloDigital& extraido) {
    Modelo modelo{extraido.largura, extraido.altura, {}};
    modelo.Minucias.reserve(extraido.minucias.size());
    for (const MinuciaInterna& m : extraido.minucias) {
        modelo.Minucias.push_back(
            {m.posicao.x, m.posicao.y, static_cast<double>(m.direcao), static_cast<std::uint8_t>(m.tipo)});
    }
    return modelo;
}

}  // namespace

nucleo::Resultado<Modelo> extrairCinza(int largura, int altura, std::span<const std::uint8_t> cinza,
                                       double dpi) {
    semTransparencia nada;
    auto extraido = extrairDeCinza(largura, altura, cinza, dpi, nada);
    if (!extraido) return nucleo::falha(extraido.error());
    if (auto s = minuciasSuficientes(static_cast<int>(extraido->minucias.size())); !s)
        return nucleo::falha(s.error());
    return paraModelo(*extraido);
}

nucleo::Resultado<CapturaAvaliada> avaliarCinza(int largura, int altura, std::span<const std::uint8_t> cinza,
                                                double dpi) {
    ColetorQualidade coletor;
    auto extraido = extrairDeCinza(largura, altura, cinza, dpi, coletor);
    if (!extraido) return nucleo::falha(extraido.error());
    return CapturaAvaliada{paraModelo(*extraido),
                           coletor.qualidade(static_cast<int>(extraido->minucias.size()))};
}

TemplateBusca paraSearchTemplate(const Modelo& modelo) {
    std::vector<MinuciaInterna> minucias;
    minucias.reserve(modelo.Minucias.size());
    for (const Minucia& m : modelo.Minucias) {
        minucias.push_back({{static_cast<int>(m.X), static_cast<int>(m.Y)},
                            static_cast<float>(m.Direcao),
                            m.Tipo == 0 ? TipoMinucia::terminacao : TipoMinucia::bifurcacao});
    }
    semTransparencia nada;
    return TemplateBusca(modelo.Largura, modelo.Altura, std::move(minucias), nada);
}

nucleo::Resultado<double> Comparar(const Modelo& sonda, const Modelo& candidata) {
    carregarConfig();
    const Comparador comparador(paraSearchTemplate(sonda));
    return comparador.comparar(paraSearchTemplate(candidata)).bruta;
}

}  // namespace motor
