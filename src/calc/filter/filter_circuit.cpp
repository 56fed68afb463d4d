#include "calc/filter/filter_circuit.h"

#include <cmath>
#include <complex>

namespace calc::filter {

namespace {
constexpr Real kTwoPi = 6.283185307179586476925286766559L;
}  // namespace

Real DefaultTerminatingResistance(const FilterState& st) { return st.Ck > 0 ? st.TC2 / st.Ck : 0; }

FilterCircuit DesignCircuit(const FilterState& st, Real R0) {
  FilterCircuit c;
  c.N = static_cast<int>(st.N);
  c.R0 = R0;
  c.L2 = st.TL2 * R0;
  c.C1 = st.TC1 / R0;
  c.C2 = st.TC2 / R0;
  c.de = st.de;
  return c;
}

Real LossResistance(const FilterCircuit& c, Real L, Real f) { return kTwoPi * f * L / c.de; }

LinkFigures EvaluateLink(const FilterCircuit& c, Real f) {
  using Complex = std::complex<Real>;
  const Real w = kTwoPi * f;
  const Complex j(0, 1);
  const Complex Z = 1.0L / (j * w * c.C1);
  // A whole shunt arm: L2, its loss conductance and C2 in parallel.
  const Complex Y = 1.0L / (j * w * c.L2) + 1.0L / LossResistance(c, c.L2, f) + j * w * c.C2;
  const Complex A = 1.0L + Z * Y / 2.0L;
  LinkFigures out;
  out.a = A.real();
  out.b = A.imag();
  // Z0 = Z / √(A² − 1) for a symmetric Π-section.
  out.K = std::abs(Z) / std::sqrt(std::abs(A + 1.0L) * std::abs(A - 1.0L)) / c.R0;
  return out;
}

}  // namespace calc::filter
