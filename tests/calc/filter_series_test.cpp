// The arctangent series with its logarithm taken once and +-1 for (-1)^k
// gives the very values of the series as first written, kept here as the
// reference: every power through its own exp and ln, (-1)^k as exp(k ln 1).
// Its estimate by products stays within its bound, and the mismatch loss
// that uses the estimate stores what the series would give.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "calc/filter/synthesis.h"
#include "core/real48.h"

namespace calc::filter {
namespace {

namespace reference {

Real Power(Real y, int j) {
  if (y > 0) return std::exp(j * std::log(y));
  if (y < 0) return (j % 2 != 0 ? -1.0L : 1.0L) * std::exp(j * std::log(-y));
  return 0;
}

Real SeriesArcTan(Real x) {
  if (x == 0) return 0;
  if (x < 0) return -SeriesArcTan(-x);
  if (x == 1) return 0.7853981633974483L;
  Real sum = 0;
  if (x < 1) {
    for (int k = 0; k <= 8; ++k) sum += Power(-1.0L, k) * Power(x, 2 * k + 1) / (2 * k + 1);
    return sum;
  }
  sum = 1.5707963267948966L;
  for (int k = 0; k <= 8; ++k) sum += Power(-1.0L, k + 1) / Power(x, 2 * k + 1) / (2 * k + 1);
  return sum;
}

}  // namespace reference

bool SameBits(Real a, Real b) { return std::memcmp(&a, &b, 10) == 0; }

// Arguments of the series: the edges -- 0, 1, just either side of 1, the
// ends of the stored range and beyond it -- and 400,000 quotients of the loss
// functions, stored reals near 1 from both sides and of any size, of either
// sign.
std::vector<Real> SeriesArguments() {
  std::vector<Real> values = {0.0L, -0.0L, 1.0L, -1.0L, 0.5L, 2.0L, 1.0L - 0x1p-63L, 1.0L + 0x1p-63L,
                              core::kReal48Max, core::kReal48Min, std::numeric_limits<Real>::denorm_min(),
                              std::numeric_limits<Real>::max(), std::numeric_limits<Real>::infinity(),
                              -std::numeric_limits<Real>::infinity(), 1e-300L, 1e300L};
  std::mt19937_64 random(18);
  for (int i = 0; i < 100000; ++i) {
    const Real near_one = core::StoreReal48(1.0L + std::ldexp(static_cast<Real>(random() >> 11), -53 - static_cast<int>(random() % 20)));
    const Real any = core::StoreReal48(std::ldexp(static_cast<Real>(random() >> 11), static_cast<int>(random() % 200) - 153));
    for (Real v : {near_one, 1 / near_one, any, -any}) values.push_back(v);
  }
  return values;
}

TEST(SeriesArcTan, SameValuesAsEveryPowerThroughItsOwnLogarithm) {
  const std::vector<Real> values = SeriesArguments();
  int differing = 0;
  for (Real v : values)
    if (!SameBits(SeriesArcTan(v), reference::SeriesArcTan(v)) && ++differing <= 10)
      ADD_FAILURE() << std::hexfloat << v;
  // Arguments asked for again, as the loss functions do, some of them after
  // others came in between and some after their negatives.
  for (std::size_t i = 0; i + 6 < values.size(); i += 7) {
    const std::size_t order[] = {i, i + 1, i, i + 1, i + 2, i + 3, i + 4, i + 5, i + 6, i, i + 2, i + 6};
    for (std::size_t j : order)
      for (Real v : {values[j], -values[j]})
        if (!SameBits(SeriesArcTan(v), reference::SeriesArcTan(v)) && ++differing <= 10)
          ADD_FAILURE() << "again: " << std::hexfloat << v;
  }
  EXPECT_EQ(differing, 0);
  EXPECT_TRUE(std::isnan(SeriesArcTan(std::numeric_limits<Real>::quiet_NaN())));
}

// The estimate with its powers by products lies within its bound of the
// series even without the bound's margin of 4, and in the stored range the
// bound is narrow enough that the mismatch loss can use it.
TEST(SeriesArcTan, EstimateWithinAQuarterOfItsBound) {
  int outside = 0;
  Real widest = 0;
  for (Real v : SeriesArguments()) {
    const SeriesEstimate e = EstimateSeriesArcTan(v);
    const bool stored = std::abs(v) >= core::kReal48Min && std::abs(v) <= core::kReal48Max;
    if (!stored && v != 0) {
      EXPECT_TRUE(std::isinf(e.bound)) << std::hexfloat << v;
      continue;
    }
    if (!(std::abs(e.value - SeriesArcTan(v)) <= e.bound / 4) && ++outside <= 10)
      ADD_FAILURE() << std::hexfloat << v << ": " << e.value << " against " << SeriesArcTan(v) << ", bound " << e.bound;
    widest = std::max(widest, e.bound);
  }
  EXPECT_EQ(outside, 0);
  EXPECT_LT(widest, 0x1p-50L);
  EXPECT_TRUE(std::isinf(EstimateSeriesArcTan(std::numeric_limits<Real>::quiet_NaN()).bound));
}

// The cosine by its Taylor series lies within a quarter of its bound of the
// library's over the angles the series give, up to pi/2 and 0; beyond them
// it gives no bound.
TEST(EstimateCos, WithinAQuarterOfItsBoundUpToAHalfPi) {
  constexpr Real kHalfPi = 1.5707963267948966L;
  std::vector<Real> angles = {0.0L, -0.0L, kHalfPi, -kHalfPi, 0x1p-64L, 0.7853981633974483L, 1.0L};
  std::mt19937_64 random(31);
  for (int i = 0; i < 100000; ++i) angles.push_back(kHalfPi * (std::ldexp(static_cast<Real>(random()), -63) - 1));
  int outside = 0;
  for (Real phi : angles) {
    const SeriesEstimate e = EstimateCos(phi);
    if (!(std::abs(e.value - std::cos(phi)) <= e.bound / 4) && ++outside <= 10)
      ADD_FAILURE() << std::hexfloat << phi << ": " << e.value << " against " << std::cos(phi);
  }
  EXPECT_EQ(outside, 0);
  EXPECT_LT(EstimateCos(1.0L).bound, 0x1p-50L);
  for (Real phi : {1.5707963267948967L, -2.0L, std::numeric_limits<Real>::quiet_NaN()})
    EXPECT_TRUE(std::isinf(EstimateCos(phi).bound)) << phi;
}

// The ratio of the mismatch loss as at the angle of the series through exp
// and ln.
Real ReferenceMismatchRatio(const LinkFigures& l) {
  const Real Q = l.K == 0 ? core::kReal48Max : 2 / l.K;
  return core::StoreReal48((l.K * l.K + 1 + Q * std::cos(MismatchAngle(l))) / 4);
}

// The ratio of the mismatch loss is taken from the estimates only where they
// cannot store another: links whose ratio (1 - cos phi) / 2 at a small angle (K =
// -1, q2 near -q1) the estimates alone would often store otherwise, and the
// links of designs of any band and damping at any frequency.
TEST(MismatchRatio, SameAsAtTheAngleOfTheSeries) {
  std::mt19937_64 random(28);
  int near_rounding = 0, differing = 0;
  for (int i = 0; i < 100000; ++i) {
    LinkFigures l;
    l.K = -1;
    l.q1 =
        core::StoreReal48(1.0L + std::ldexp(static_cast<Real>(random() >> 11), -53 - static_cast<int>(random() % 12)));
    l.q2 = core::StoreReal48(-(l.q1 + std::ldexp(static_cast<Real>(random() >> 11), -62)));
    if (random() % 2) std::swap(l.q1, l.q2);
    const Real estimated_angle = (EstimateSeriesArcTan(l.q1).value + EstimateSeriesArcTan(l.q2).value) / 2;
    const Real at_estimate = core::StoreReal48((2 - 2 * EstimateCos(estimated_angle).value) / 4);
    const Real at_series = core::StoreReal48((2 - 2 * std::cos(MismatchAngle(l))) / 4);
    near_rounding += at_estimate != at_series;
    if (!SameBits(MismatchRatio(l), ReferenceMismatchRatio(l)) && ++differing <= 10)
      ADD_FAILURE() << std::hexfloat << l.q1 << " " << l.q2;
  }
  EXPECT_GE(near_rounding, 5);  // the links still lie near a rounding
  std::uniform_real_distribution<double> unit(0, 1);
  for (int i = 0; i < 20000; ++i) {
    FilterDesign d;
    d.fL = core::StoreReal48(std::exp(std::log(1e5L) + unit(random) * std::log(1e3L)));
    d.fH = core::StoreReal48(d.fL * (1 + unit(random)));
    d.de = core::StoreReal48(std::exp(std::log(1e-3L) + unit(random) * std::log(500.0L)));
    const Real f = core::StoreReal48(d.fL * std::exp((unit(random) * 2 - 1) * std::log(10.0L)));
    const LinkFigures l = Link(d, f);
    if (!SameBits(MismatchRatio(l), ReferenceMismatchRatio(l)) && ++differing <= 10)
      ADD_FAILURE() << std::hexfloat << d.fL << " " << d.fH << " " << d.de << " " << f;
  }
  EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace calc::filter
