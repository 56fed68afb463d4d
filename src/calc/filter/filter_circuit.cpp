#include "calc/filter/filter_circuit.h"

#include <cfloat>
#include <cmath>
#include <complex>

namespace calc::filter {

namespace {
constexpr Real kTwoPi = 6.283185307179586476925286766559L;
}  // namespace

Real DefaultTerminatingResistance(const FilterDesign& d, Real Ck) { return Ck > 0 ? d.TC2 / Ck : Real(0); }

FilterCircuit DesignCircuit(const FilterDesign& d, Real R0) {
  FilterCircuit c;
  c.N = static_cast<int>(d.N);
  c.R0 = R0;
  c.L2 = d.TL2 * R0;
  c.C1 = d.TC1 / R0;
  c.C2 = d.TC2 / R0;
  c.de = d.de;
  return c;
}

Real LossResistance(const FilterCircuit& c, Real L, Real f) { return kTwoPi * f * L / c.de; }

CircuitLinkFigures EvaluateLink(const FilterCircuit& c, Real f) {
#if LDBL_MANT_DIG > 64
  // The web build's reals are a class, which std::complex does not take.
  using Scalar = long double;
#else
  using Scalar = Real;
#endif
  using Complex = std::complex<Scalar>;
  const Scalar w = kTwoPi * f, C1 = c.C1, L2 = c.L2, C2 = c.C2, Rp = LossResistance(c, c.L2, f);
  const Complex j(0, 1);
  const Complex Z = Scalar(1) / (j * w * C1);
  // A whole shunt arm: L2, its loss conductance and C2 in parallel.
  const Complex Y = Scalar(1) / (j * w * L2) + Scalar(1) / Rp + j * w * C2;
  const Complex A = Scalar(1) + Z * Y / Scalar(2);
  CircuitLinkFigures out;
  out.a = A.real();
  out.b = A.imag();
  // Z0 = Z / √(A² − 1) for a symmetric Π-section.
  out.K = std::abs(Z) / std::sqrt(std::abs(A + Scalar(1)) * std::abs(A - Scalar(1))) / c.R0;
  return out;
}

}  // namespace calc::filter
