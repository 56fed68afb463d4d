#include "calc/filter/synthesis.h"

#include <cmath>
#include <optional>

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

// A design refused for fault, as far as it had come.
FilterDesign Refused(FilterDesign d, DesignFault fault, Real f = 0) {
  d.fault = fault;
  d.fault_frequency = f;
  return d;
}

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

LinkFigures Link(const FilterDesign& d, Real f) {
  const Real fL = d.fL, fH = d.fH;
  LinkFigures l;
  const Real band = f * f * (fH * fH - fL * fL);
  l.a = StoreReal48(Quotient(2 * fL * fL * (f * f - fH * fH), band) + 1);
  l.b = StoredQuotient(-(2 * fL * fL * fH * fH * d.de), band);
  l.r1 = StoreReal48(std::sqrt((l.a + 1) * (l.a + 1) + l.b * l.b));
  l.r2 = StoreReal48(std::sqrt((l.a - 1) * (l.a - 1) + l.b * l.b));
  l.K = StoredQuotient(2 * fL * fH, (f * (fL + fH)) * std::sqrt(l.r1 * l.r2));
  l.c = StoreReal48((l.r1 + l.r2) / 2);
  // c >= 1 by the triangle inequality; rounding must not take the root of a
  // negative number just above the pass band's edge.
  const Real c2 = l.c * l.c - 1;
  l.s = StoreReal48(std::sqrt(c2 > 0 ? c2 : Real(0)));
  const Real q1 = StoredQuotient(l.a + 1, l.b);
  const Real q2 = StoredQuotient(l.a - 1, l.b);
  l.phi = (SeriesArcTan(q1) + SeriesArcTan(q2)) / 2;
  return l;
}

Real LinkAttenuation(const LinkFigures& link) {
  // arcosh c in nepers; c + s >= 1 for every stored c.
  const Real arg = link.c + link.s;
  if (!(arg > 0)) return 0;
  return StoreReal48(std::log(arg) * kNepersToDb);
}

std::optional<Real> MismatchLoss(const LinkFigures& link) {
  const Real L = StoreReal48((link.K * link.K + 1 + Quotient(2, link.K) * std::cos(link.phi)) / 4);
  if (!(L > 0)) return std::nullopt;
  return StoreReal48(std::log(L) * kPowerRatioToDb);
}

Real Selectivity(const FilterDesign& d, Real f) {
  const LinkFigures link = Link(d, f);
  Real sum = d.N * LinkAttenuation(link);
  sum += MismatchLoss(link).value_or(Real(0));
  return StoreReal48(sum - d.A0);
}

FilterDesign DesignFilter(const FilterInputs& in, Real de) {
  FilterDesign d;
  d.Fc = in.Fc;
  d.de = de;
  d.Fp = StoreReal48(in.Fc * de);
  d.fL = StoreReal48(d.Fc - d.Fp * 0.5L);
  d.fH = StoreReal48(d.Fc + d.Fp * 0.5L);
  d.Fsp = StoreReal48(d.Fc + in.dFsp);
  d.Fedge = StoreReal48(d.Fc - d.Fp * 0.5L);
  d.step = StoreReal48(d.Fp * 0.02L);

  // Widen the cut-off band until the attenuation at the edge of the estimated
  // pass band falls below the allowed one; N and A0 follow the band.
  while (true) {
    ++d.passes;
    if (!(d.fL > 0)) return Refused(d, DesignFault::kCutoffAtZero);
    if (!(d.fH > d.fL)) return Refused(d, DesignFault::kZeroBand);

    const LinkFigures spurious = Link(d, d.Fsp), signal = Link(d, d.Fc);
    const std::optional<Real> mismatch_spurious = MismatchLoss(spurious), mismatch_signal = MismatchLoss(signal);
    if (!mismatch_spurious) return Refused(d, DesignFault::kNonPositiveLog, d.Fsp);
    if (!mismatch_signal) return Refused(d, DesignFault::kNonPositiveLog, d.Fc);
    Real numerator = in.Se - *mismatch_spurious;
    numerator += *mismatch_signal;
    Real denominator = LinkAttenuation(spurious);
    denominator -= LinkAttenuation(signal);
    if (denominator == 0) return Refused(d, DesignFault::kZeroDenominator);
    d.N = StoreReal48(core::IntPart(numerator / denominator) + 1);

    Real a0 = d.N * LinkAttenuation(signal);
    a0 += *mismatch_signal;
    d.A0 = StoreReal48(a0);
    if (!MismatchLoss(Link(d, d.Fedge))) return Refused(d, DesignFault::kNonPositiveLog, d.Fedge);
    const Real E = Selectivity(d, d.Fedge);

    d.fL = StoreReal48(d.fL - d.step);
    d.fH = StoreReal48(d.fH + d.step);
    if (in.Se07 > E) break;
    if (d.passes >= kMaxWideningPasses) return Refused(d, DesignFault::kEndlessWidening);
  }
  // The last widening was one too many.
  d.fL = StoreReal48(d.fL + d.step);
  d.fH = StoreReal48(d.fH - d.step);
  if (d.N < 1) return Refused(d, DesignFault::kTooFewLinks);

  d.TL2 = StoreReal48((d.fH - d.fL) / ((d.fL * kFourPi) * d.fH));
  d.TC1 = StoreReal48((d.fL + d.fH) / ((d.fL * kFourPi) * d.fH));
  d.TC2 = StoreReal48(d.fL / ((d.fH * kPi) * (d.fH - d.fL)));
  return d;
}

}  // namespace calc::filter
