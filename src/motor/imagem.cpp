#include "motor/imagem.hpp"

#include <algorithm>
#include <cmath>

#include "motor/geometria.hpp"
#include "motor/trabalhadores.hpp"

namespace motor {

nucleo::Resultado<ImagemDigital> criarImagem(int largura, int altura, std::span<const std::uint8_t> cinza,
                                             double dpi) {
    if (!(dpi >= dpiMinimo && dpi <= dpiMaximo)) {
        return nucleo::falha(nucleo::Erro("dpi cannot be less than 20 and greater than 20000"));
    }
    if (largura <= 0 || altura <= 0 || cinza.size() != static_cast<std::size_t>(largura) * altura) {
        return nucleo::falha(nucleo::Erro("image size does not match its pixels"));
    }
    ImagemDigital imagem{Matriz<double>(largura, altura, SemValorInicial{}), dpi};
    auto tinta = imagem.tinta.dados();
    for (std::size_t i = 0; i < cinza.size(); ++i)
        tinta[i] = 1 - cinza[i] / 255.0;
    return imagem;
}

std::optional<Matriz<double>> escalarPara500(const ImagemDigital& imagem, Trabalhadores& trabalhadores) {
    const Matriz<double>& entrada = imagem.tinta;
    const int w = entrada.largura();
    const int h = entrada.altura();
    const double fator = 500.0 / imagem.dpi;
    const int nw = arredondar(fator * w);
    const int nh = arredondar(fator * h);
    if (nw == w && nh == h) return std::nullopt;

    Matriz<double> saida(nw, nh, SemValorInicial{});
    const double sx = static_cast<double>(nw) / w;
    const double sy = static_cast<double>(nh) / h;
    const double dx = 1 / sx;
    const double dy = 1 / sy;
    const double area = sx * sy;
    trabalhadores.emFaixas(nh, [&](int inicio, int fim) {
        for (int y = inicio; y < fim; ++y) {
            const double y1 = y * dy;
            const double y2 = y1 + dy;
            const int iy0 = static_cast<int>(y1);
            const int iy1 = std::min(static_cast<int>(std::ceil(y2)), h);
            for (int x = 0; x < nw; ++x) {
                const double x1 = x * dx;
                const double x2 = x1 + dx;
                const int ix0 = static_cast<int>(x1);
                const int ix1 = std::min(static_cast<int>(std::ceil(x2)), w);
                double soma = 0;
                for (int oy = iy0; oy < iy1; ++oy) {
                    const double wy = std::min(oy + 1.0, y2) - std::max(static_cast<double>(oy), y1);
                    for (int ox = ix0; ox < ix1; ++ox) {
                        const double wx = std::min(ox + 1.0, x2) - std::max(static_cast<double>(ox), x1);
                        soma += wx * wy * entrada(ox, oy);
                    }
                }
                saida(x, y) = soma * area;
            }
        }
    });
    return saida;
}

}  // namespace motor
