#include "calc/filter/synthesis.h"

#include <cmath>
#include <limits>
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

// The nine terms for x > 0, x != 1 in the stored range, each power the one
// before times x^2 (below 1) or 1/x^2 (above), and how far the sum can lie
// from PositiveSeries(x).  Both add the same terms in the same order; the
// terms differ by their rounding: a power through exp(j ln x) by 2 ulp of
// each of ln and exp and the error of ln x grown j ln x times, a product
// power by an ulp per product; each addition of either rounds once more.
SeriesEstimate PositiveSeriesEstimate(Real x) {
  const bool below_one = x < 1;
  const Real y = below_one ? x : 1 / x;
  const Real y2 = y * y;
  int exponent = 0;
  std::frexp(x, &exponent);
  const Real ln_bound = std::abs(exponent) + 1;  // |ln x| <= (|e| + 1) ln 2
  Real sum = below_one ? Real(0) : kHalfPi, power = y, weighted = 0;
  for (int k = 0; k <= 8; ++k) {
    const int j = 2 * k + 1;
    const Real term = power / j;
    sum += below_one ? Sign(k) * term : Sign(k + 1) * term;
    // (1.25 j |ln x| + k + 2.5) 2^-62 of the term, the two errors together.
    weighted += term * (2 * j * ln_bound + k + 3);
    power *= y2;
  }
  // Taken 4 times over: 2^-60 for 2^-62, and 2^-56 for the 18 additions'
  // 2^-58.8 (a partial sum stays below 2).
  return {sum, weighted * 0x1p-60L + 0x1p-56L};
}

}  // namespace

Real SeriesArcTan(Real x) {
  if (x == 0) return 0;
  if (x < 0) return -SeriesArcTan(-x);
  if (x == 1) return kQuarterPi;
  return PositiveSeries(x);
}

SeriesEstimate EstimateSeriesArcTan(Real x) {
  if (x == 0) return {0, 0};
  if (x < 0) {
    const SeriesEstimate e = EstimateSeriesArcTan(-x);
    return {-e.value, e.bound};
  }
  if (x == 1) return {kQuarterPi, 0};
  // Beyond the stored reals the powers may leave the range of the reals,
  // where an ulp is no longer relative (NaN comes here too).
  if (!(x >= core::kReal48Min && x <= core::kReal48Max)) return {x, std::numeric_limits<long double>::infinity()};
  return PositiveSeriesEstimate(x);
}

Real MismatchAngle(const LinkFigures& link) { return (SeriesArcTan(link.q1) + SeriesArcTan(link.q2)) / 2; }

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
  l.q1 = StoredQuotient(l.a + 1, l.b);
  l.q2 = StoredQuotient(l.a - 1, l.b);
  return l;
}

Real LinkAttenuation(const LinkFigures& link) {
  // arcosh c in nepers; c + s >= 1 for every stored c.
  const Real arg = link.c + link.s;
  if (!(arg > 0)) return 0;
  return StoreReal48(std::log(arg) * kNepersToDb);
}

namespace {

// The power ratio of the mismatch at the angle phi, before it is stored.
Real MismatchRatio(const LinkFigures& link, Real phi) {
  return (link.K * link.K + 1 + Quotient(2, link.K) * std::cos(phi)) / 4;
}

// The ratio as stored, at the angle of MismatchAngle.  Its series through
// exp and ln are most of a design's time, so the ratio is first taken at the
// angle of the estimated series; where every ratio as far from that one as
// the estimate's bound allows stores the same (storing rounds monotonically),
// that is the stored ratio, else it is taken at MismatchAngle after all.
Real StoredMismatchRatio(const LinkFigures& link) {
  const SeriesEstimate s1 = EstimateSeriesArcTan(link.q1), s2 = EstimateSeriesArcTan(link.q2);
  const Real L = MismatchRatio(link, (s1.value + s2.value) / 2);
  // How far cos phi can move: the series' bounds, the rounding of their
  // mean (2^-61) and 4 ulp of cos at either angle (2^-60).
  const Real cos_bound = (s1.bound + s2.bound) / 2 + 0x1p-61L + 0x1p-60L;
  // Twice how far L can move with it and with the rounding of the sum, and
  // an ulp of L for the rounding of L +- spread.
  const Real Q = std::abs(Quotient(2, link.K)), P = std::abs(link.K * link.K + 1);
  const Real spread = (Q * cos_bound + (P + Q) * 0x1p-61L) / 2 + std::abs(L) * 0x1p-60L;
  if (std::isfinite(L) && std::isfinite(spread)) {
    const Real low = StoreReal48(L - spread);
    if (low == StoreReal48(L + spread)) return low;
  }
  return StoreReal48(MismatchRatio(link, MismatchAngle(link)));
}

}  // namespace

std::optional<Real> MismatchLoss(const LinkFigures& link) {
  const Real L = StoredMismatchRatio(link);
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
