// Angle arithmetic in radians on [0, 2π), in double and in single precision. The single-precision
// flavour rounds every step to float so that edge angles agree bit for bit across platforms.
#pragma once

#include <cmath>

#include "motor/matematica.hpp"

namespace motor::angulos {

inline constexpr double pi = 3.14159265358979323846;
inline constexpr double pi2 = 2 * pi;
inline constexpr double invPi2 = 1.0 / pi2;
inline constexpr float piF = static_cast<float>(pi);
inline constexpr float pi2F = static_cast<float>(pi2);
inline constexpr float meioPiF = static_cast<float>(pi / 2);

// Direction of the vector (dx, dy); y grows downwards, so growing angles turn clockwise on screen.
inline double angulo(double dx, double dy) {
    const double a = arcoTangente2(dy, dx);
    return a >= 0 ? a : a + pi2;
}

inline double somar(double a, double d) {
    const double r = a + d;
    return r < pi2 ? r : r - pi2;
}

inline double oposto(double a) {
    return a < pi ? a + pi : a - pi;
}

// Undirected distance between two directions, in [0, π].
inline double distancia(double a, double b) {
    const double d = std::fabs(a - b);
    return d <= pi ? d : pi2 - d;
}

// A flow direction and its opposite are one orientation: the doubled form identifies them.
inline double paraDobrado(double a) {
    return a < pi ? 2 * a : 2 * (a - pi);
}
inline double deDobrado(double a) {
    return 0.5 * a;
}

inline double centroBalde(int i, int n) {
    return pi2 * (2 * i + 1) / (2 * n);
}

inline int quantizar(double a, int n) {
    const int q = static_cast<int>(a * invPi2 * n);
    return q < 0 ? 0 : (q >= n ? n - 1 : q);
}

inline float somarF(float a, float d) {
    const float r = a + d;
    return r < pi2F ? r : r - pi2F;
}

// Directed difference a − b, in [0, 2π).
inline float diferencaF(float a, float b) {
    const float r = a - b;
    return r < 0 ? r + pi2F : r;
}

inline float distanciaF(float a, float b) {
    const float d = std::fabs(a - b);
    return d <= piF ? d : pi2F - d;
}

inline float opostoF(float a) {
    return a < piF ? a + piF : a - piF;
}

inline constexpr float complementarF(float a) {
    const float r = pi2F - a;
    return r < pi2F ? r : r - pi2F;
}

}  // namespace motor::angulos
