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

// 1 / (2k + 1), k = 0 .. 8.
constexpr Real kOddInverses[] = {1 / 1.0L,  1 / 3.0L,  1 / 5.0L,  1 / 7.0L, 1 / 9.0L,
                                 1 / 11.0L, 1 / 13.0L, 1 / 15.0L, 1 / 17.0L};

// The nine terms for x > 0, x != 1 in the stored range, each power the one
// before times x^2 (below 1) or 1/x^2 (above), and how far the sum can lie
// from PositiveSeries(x).  Both add the same terms in the same order, and
// they differ by their rounding.  With y = x or 1/x below 1, a power through
// exp(j ln x) is off by 2 ulp of ln and of exp, the error of ln x grown
// j |ln y| times, and a term by y^j |ln y| (1.25 2^-62) + y^j / j (1.5 2^-62),
// the first below 1 / (e j); a product power is off by an ulp a product, a
// term by y^j / j (k + 1.25) 2^-62.  Over the nine terms that is 2^-58.7, and
// their 18 additions (the partial sums stay below 2) are 2^-58.8: the bound,
// 2^-55, is the two taken 4 times over.
SeriesEstimate PositiveSeriesEstimate(Real x) {
  const bool below_one = x < 1;
  const Real y = below_one ? x : 1 / x;
  const Real y2 = y * y;
  Real sum = below_one ? Real(0) : kHalfPi, power = y;
  for (int k = 0; k <= 8; ++k) {
    sum += Sign(below_one ? k : k + 1) * (power * kOddInverses[k]);
    power *= y2;
  }
  return {sum, 0x1p-55L};
}

// (-1)^n / (2n)!, n = 0 .. 12.
constexpr Real kCosineTerms[] = {1.0L,
                                 -1 / 2.0L,
                                 1 / 24.0L,
                                 -1 / 720.0L,
                                 1 / 40320.0L,
                                 -1 / 3628800.0L,
                                 1 / 479001600.0L,
                                 -1 / 87178291200.0L,
                                 1 / 20922789888000.0L,
                                 -1 / 6402373705728000.0L,
                                 1 / 2432902008176640000.0L,
                                 -1 / 1124000727777607680000.0L,
                                 1 / 620448401733239439360000.0L};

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

SeriesEstimate EstimateCos(Real phi) {
  // Taylor's series to phi^24 in Horner's form: for |phi| <= pi/2 the terms
  // left out are below 2^-71, and the roundings of the 25 operations and the
  // coefficients, each a partial value below cosh(pi/2) = 2.51, below
  // 2^-57.9; the bound is that 4 times over.
  if (!(std::abs(phi) <= kHalfPi)) return {0, std::numeric_limits<long double>::infinity()};
  const Real z = phi * phi;
  Real sum = kCosineTerms[12];
  for (int n = 11; n >= 0; --n) sum = sum * z + kCosineTerms[n];
  return {sum, 0x1p-55L};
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

// The power ratio of the mismatch at cos phi, before it is stored.
Real RatioAtCos(const LinkFigures& link, Real cos_phi) {
  return (link.K * link.K + 1 + Quotient(2, link.K) * cos_phi) / 4;
}

}  // namespace

// The ratio at the angle of MismatchAngle.  Its series through
// exp and ln, and the library's cos, are most of a design's time, so the
// ratio is first taken from the estimated series and cosine; where every
// ratio as far from that one as their bounds allow stores the same (storing
// rounds monotonically), that is the stored ratio, else it is taken at
// MismatchAngle after all.
Real MismatchRatio(const LinkFigures& link) {
  const SeriesEstimate s1 = EstimateSeriesArcTan(link.q1), s2 = EstimateSeriesArcTan(link.q2);
  const SeriesEstimate cos_phi = EstimateCos((s1.value + s2.value) / 2);
  const Real L = RatioAtCos(link, cos_phi.value);
  // How far the library's cos at MismatchAngle can lie: the series' bounds
  // and the rounding of their mean (2^-61) move the angle, the library's cos
  // is within 4 ulp (2^-61) and the estimated one within its bound.
  const Real cos_bound = (s1.bound + s2.bound) / 2 + 0x1p-61L + 0x1p-61L + cos_phi.bound;
  // Twice how far L can move with it and with the rounding of the sum, and
  // an ulp of L for the rounding of L +- spread.
  const Real Q = std::abs(Quotient(2, link.K)), P = std::abs(link.K * link.K + 1);
  const Real spread = (Q * cos_bound + (P + Q) * 0x1p-61L) / 2 + std::abs(L) * 0x1p-60L;
  if (std::isfinite(L) && std::isfinite(spread)) {
    const Real low = StoreReal48(L - spread);
    if (low == StoreReal48(L + spread)) return low;
  }
  return StoreReal48(RatioAtCos(link, std::cos(MismatchAngle(link))));
}

std::optional<Real> MismatchLoss(const LinkFigures& link) {
  const Real L = MismatchRatio(link);
  if (!(L > 0)) return std::nullopt;
  return StoreReal48(std::log(L) * kPowerRatioToDb);
}

Real Selectivity(const FilterDesign& d, Real f) { return Selectivity(d, Link(d, f)); }

Real Selectivity(const FilterDesign& d, const LinkFigures& link) {
  return Selectivity(d, LinkAttenuation(link), MismatchLoss(link));
}

Real Selectivity(const FilterDesign& d, Real link_attenuation, std::optional<Real> mismatch_loss) {
  Real sum = d.N * link_attenuation;
  sum += mismatch_loss.value_or(Real(0));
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
    const Real attenuation_signal = LinkAttenuation(signal);
    Real numerator = in.Se - *mismatch_spurious;
    numerator += *mismatch_signal;
    Real denominator = LinkAttenuation(spurious);
    denominator -= attenuation_signal;
    if (denominator == 0) return Refused(d, DesignFault::kZeroDenominator);
    d.N = StoreReal48(core::IntPart(numerator / denominator) + 1);

    Real a0 = d.N * attenuation_signal;
    a0 += *mismatch_signal;
    d.A0 = StoreReal48(a0);
    const LinkFigures edge = Link(d, d.Fedge);
    const std::optional<Real> mismatch_edge = MismatchLoss(edge);
    if (!mismatch_edge) return Refused(d, DesignFault::kNonPositiveLog, d.Fedge);
    const Real E = Selectivity(d, LinkAttenuation(edge), mismatch_edge);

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
