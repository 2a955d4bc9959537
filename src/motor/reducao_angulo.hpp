// Reduction of an angle by multiples of π/2: x = n·π/2 + r with |r| ≤ ~π/4, r kept as the sum of two
// doubles (head and tail) so that the sine and cosine polynomials see it to about 100 bits.
#pragma once

namespace motor {

struct AnguloReduzido {
    int quadrante;  // n mod 4
    double cabeca;
    double cauda;
};

// x finite and |x| > π/4.
AnguloReduzido reduzirPorMeioPi(double x);

}  // namespace motor
