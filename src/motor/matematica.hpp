// The engine's own sine, cosine, arc tangent and power, computed by the algorithms of fdlibm (argument
// reduction by π/2, minimax polynomials on the reduced argument) in plain double arithmetic, so that
// every platform and C runtime gives the same bits for the same argument. The C library's versions
// differ from one runtime to another in the last place, which moves minutiae that fall on a boundary.
#pragma once

namespace motor {

double seno(double x);
double cosseno(double x);
double arcoTangente(double x);
// Angle of the point (x, y) in (−π, π], with the sign rules of atan2 for zeros and infinities.
double arcoTangente2(double y, double x);
double potencia(double base, double expoente);

}  // namespace motor
