#include "core/two_port.h"

namespace core {

namespace {

// (I − A)(I + A)⁻¹; the two factors commute, being functions of one matrix.
TwoPort Cayley(const TwoPort& a) {
  const Complex one(1, 0);
  // (I + A)⁻¹ = adj(I + A) / det(I + A).
  const Complex d11 = one + a.p11, d22 = one + a.p22;
  const Complex det = d11 * d22 - a.p12 * a.p21;
  const TwoPort inv{d22 / det, -a.p12 / det, -a.p21 / det, d11 / det};
  const Complex m11 = one - a.p11, m22 = one - a.p22, m12 = -a.p12, m21 = -a.p21;
  return {m11 * inv.p11 + m12 * inv.p21, m11 * inv.p12 + m12 * inv.p22, m21 * inv.p11 + m22 * inv.p21,
          m21 * inv.p12 + m22 * inv.p22};
}

}  // namespace

TwoPort YToS(const TwoPort& y, long double z0) {
  return Cayley({y.p11 * z0, y.p12 * z0, y.p21 * z0, y.p22 * z0});
}

TwoPort SToY(const TwoPort& s, long double z0) {
  const TwoPort m = Cayley(s);
  return {m.p11 / z0, m.p12 / z0, m.p21 / z0, m.p22 / z0};
}

}  // namespace core
