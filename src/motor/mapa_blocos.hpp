// The image cut into blocks of at most 15x15 pixels, and the secondary grid of cells centred on
// the blocks' corners that equalization interpolates between.
#pragma once

#include <vector>

namespace motor {

struct Retangulo {
    int x = 0;
    int y = 0;
    int largura = 0;
    int altura = 0;
};

class MapaBlocos {
  public:
    MapaBlocos(int largura, int altura);

    int largura() const { return largura_; }
    int altura() const { return altura_; }
    int colunas() const { return colunas_; }  // primary blocks across
    int linhas() const { return linhas_; }    // primary blocks down
    int quantidade() const { return colunas_ * linhas_; }

    // Pixel boundaries: block (i, j) covers [x(i), x(i+1)) x [y(j), y(j+1)).
    int x(int i) const { return x_[i]; }
    int y(int j) const { return y_[j]; }
    Retangulo bloco(int i, int j) const { return {x_[i], y_[j], x_[i + 1] - x_[i], y_[j + 1] - y_[j]}; }
    // Corner cell (i, j) of the (colunas+1) x (linhas+1) secondary grid.
    Retangulo canto(int i, int j) const { return {sx_[i], sy_[j], sx_[i + 1] - sx_[i], sy_[j + 1] - sy_[j]}; }

  private:
    int largura_;
    int altura_;
    int colunas_;
    int linhas_;
    std::vector<int> x_, y_, sx_, sy_;
};

}  // namespace motor
