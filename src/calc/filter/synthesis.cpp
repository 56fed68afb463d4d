#include "calc/filter/synthesis.h"

#include <cmath>

#include "core/number_format.h"

namespace calc::filter {

using core::StoreReal48;

namespace {

constexpr Real kQuarterPi = 0.7853981633974483L;
constexpr Real kHalfPi = 1.5707963267948966L;
constexpr Real kPi = 3.141592653589793L;
constexpr Real kFourPi = 12.566370614359172L;
constexpr Real kNepersToDb = 8.6859L;        // attenuation constant, Np -> dB
constexpr Real kPowerRatioToDb = 4.343L;     // mismatch loss, ln of a power ratio -> dB

// (-1)^k.
Real Sign(int k) { return k % 2 != 0 ? -1.0L : 1.0L; }

// A quotient in extended precision; a zero divisor gives the largest Real48
// of the numerator's sign (0 for 0 / 0), never inf or NaN.
Real Quotient(Real numerator, Real denominator) {
  if (denominator == 0) {
    if (numerator == 0) return 0;
    return numerator > 0 ? core::kReal48Max : -core::kReal48Max;
  }
  return numerator / denominator;
}

// The same quotient as the stored value receives it.
Real StoredQuotient(Real numerator, Real denominator) { return StoreReal48(Quotient(numerator, denominator)); }

// The quantities of one link at f, common to both loss functions: a, b, r1,
// r2, K, and with with_cs also c and s; each rounded as it is stored.
void LinkQuantities(FilterState& st, Real f, bool with_cs) {
  const Real fL = st.fL, fH = st.fH;
  const Real band = f * f * (fH * fH - fL * fL);
  st.a = StoreReal48(Quotient(2 * fL * fL * (f * f - fH * fH), band) + 1);
  st.b = StoredQuotient(-(2 * fL * fL * fH * fH * st.de), band);
  st.r1 = StoreReal48(std::sqrt((st.a + 1) * (st.a + 1) + st.b * st.b));
  st.r2 = StoreReal48(std::sqrt((st.a - 1) * (st.a - 1) + st.b * st.b));
  st.K = StoredQuotient(2 * fL * fH, (f * (fL + fH)) * std::sqrt(st.r1 * st.r2));
  if (with_cs) {
    st.c = StoreReal48((st.r1 + st.r2) / 2);
    // c >= 1 by the triangle inequality; rounding must not take the root of
    // a negative number just above the pass band's edge.
    Real c2 = st.c * st.c - 1;
    st.s = StoreReal48(std::sqrt(c2 > 0 ? c2 : Real(0)));
  }
}

void RecordFault(FilterState& st, DesignFault fault, Real f = 0) {
  if (st.fault != DesignFault::kNone) return;
  st.fault = fault;
  st.fault_frequency = f;
}

}  // namespace

namespace {

// The nine terms for x > 0, x != 1.  Every power x^j is exp(j ln x), the
// logarithm taken once; (-1)^k is +-1 (exp(k ln 1) is exactly 1).
Real PositiveSeries(Real x) {
  const Real ln_x = std::log(x);
  Real sum = 0;
  if (x < 1) {
    for (int k = 0; k <= 8; ++k) sum += Sign(k) * std::exp((2 * k + 1) * ln_x) / (2 * k + 1);
    return sum;
  }
  sum = kHalfPi;
  for (int k = 0; k <= 8; ++k) sum += Sign(k + 1) / std::exp((2 * k + 1) * ln_x) / (2 * k + 1);
  return sum;
}

}  // namespace

Real SeriesArcTan(Real x) {
  if (x == 0) return 0;
  if (x < 0) return -SeriesArcTan(-x);
  if (x == 1) return kQuarterPi;
  return PositiveSeries(x);
}

Real LinkAttenuation(FilterState& st, Real f) {
  LinkQuantities(st, f, true);
  // arcosh c in nepers; c + s >= 1 for every stored c.
  const Real arg = st.c + st.s;
  if (!(arg > 0)) return 0;
  return StoreReal48(std::log(arg) * kNepersToDb);
}

Real MismatchLoss(FilterState& st, Real f) {
  LinkQuantities(st, f, false);
  // The angle of the mismatch: only this loss reads it.
  const Real q1 = StoredQuotient(st.a + 1, st.b);
  const Real q2 = StoredQuotient(st.a - 1, st.b);
  st.phi = (SeriesArcTan(q1) + SeriesArcTan(q2)) / 2;
  const Real L = StoreReal48((st.K * st.K + 1 + Quotient(2, st.K) * std::cos(st.phi)) / 4);
  if (!(L > 0)) {
    RecordFault(st, DesignFault::kNonPositiveLog, f);
    return 0;
  }
  return StoreReal48(std::log(L) * kPowerRatioToDb);
}

Real Selectivity(FilterState& st, Real f) {
  Real sum = st.N * LinkAttenuation(st, f);
  sum += MismatchLoss(st, f);
  return StoreReal48(sum - st.A0);
}

void DesignFilter(FilterState& st) {
  st.fault = DesignFault::kNone;
  st.fault_frequency = 0;
  st.passes = 0;
  st.fL = StoreReal48(st.Fc - st.Fp * 0.5L);
  st.fH = StoreReal48(st.Fc + st.Fp * 0.5L);
  st.Fsp = StoreReal48(st.Fc + st.dFsp);
  st.Fedge = StoreReal48(st.Fc - st.Fp * 0.5L);
  st.step = StoreReal48(st.Fp * 0.02L);

  // Widen the cut-off band until the attenuation at the edge of the estimated
  // pass band falls below the allowed one; N and A0 follow the band.
  while (true) {
    ++st.passes;
    if (!(st.fL > 0)) return RecordFault(st, DesignFault::kCutoffAtZero);
    if (!(st.fH > st.fL)) return RecordFault(st, DesignFault::kZeroBand);

    Real numerator = st.Se - MismatchLoss(st, st.Fsp);
    numerator += MismatchLoss(st, st.Fc);
    Real denominator = LinkAttenuation(st, st.Fsp);
    denominator -= LinkAttenuation(st, st.Fc);
    if (st.fault != DesignFault::kNone) return;
    if (denominator == 0) return RecordFault(st, DesignFault::kZeroDenominator);
    st.N = StoreReal48(core::IntPart(numerator / denominator) + 1);

    Real a0 = st.N * LinkAttenuation(st, st.Fc);
    a0 += MismatchLoss(st, st.Fc);
    st.A0 = StoreReal48(a0);
    const Real E = Selectivity(st, st.Fedge);
    if (st.fault != DesignFault::kNone) return;

    st.fL = StoreReal48(st.fL - st.step);
    st.fH = StoreReal48(st.fH + st.step);
    if (st.Se07 > E) break;
    if (st.passes >= kMaxWideningPasses) return RecordFault(st, DesignFault::kEndlessWidening);
  }
  // The last widening was one too many.
  st.fL = StoreReal48(st.fL + st.step);
  st.fH = StoreReal48(st.fH - st.step);
  if (st.N < 1) return RecordFault(st, DesignFault::kTooFewLinks);

  st.TL2 = StoreReal48((st.fH - st.fL) / ((st.fL * kFourPi) * st.fH));
  st.TC1 = StoreReal48((st.fL + st.fH) / ((st.fL * kFourPi) * st.fH));
  st.TC2 = StoreReal48(st.fL / ((st.fH * kPi) * (st.fH - st.fL)));
}

}  // namespace calc::filter
