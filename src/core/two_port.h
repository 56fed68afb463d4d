// Two-port parameters: Y (admittance) and S (scattering) matrices, and the
// exact conversion between them for equal real reference impedances.
#pragma once

#include <complex>

namespace core {

using Complex = std::complex<long double>;

// A 2×2 matrix of a two-port: p21 is the forward, p12 the reverse element.
struct TwoPort {
  Complex p11, p12, p21, p22;
};

// S = (I − z0·Y)(I + z0·Y)⁻¹, z0 in Ω, Y in S.
TwoPort YToS(const TwoPort& y, long double z0);
// Y = (I − S)(I + S)⁻¹ / z0.
TwoPort SToY(const TwoPort& s, long double z0);

}  // namespace core
