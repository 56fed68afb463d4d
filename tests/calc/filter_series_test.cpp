// The arctangent series with its logarithm taken once and +-1 for (-1)^k
// gives the very values of the series as first written, kept here as the
// reference: every power through its own exp and ln, (-1)^k as exp(k ln 1).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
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

TEST(SeriesArcTan, SameValuesAsEveryPowerThroughItsOwnLogarithm) {
  std::vector<Real> values = {0.0L, -0.0L, 1.0L, -1.0L, 0.5L, 2.0L, 1.0L - 0x1p-63L, 1.0L + 0x1p-63L,
                              core::kReal48Max, core::kReal48Min, std::numeric_limits<Real>::denorm_min(),
                              std::numeric_limits<Real>::max(), std::numeric_limits<Real>::infinity(),
                              -std::numeric_limits<Real>::infinity(), 1e-300L, 1e300L};
  std::mt19937_64 random(18);
  for (int i = 0; i < 100000; ++i) {
    // Quotients of the loss functions: stored reals near 1 and of any size.
    const Real near_one = core::StoreReal48(1.0L + std::ldexp(static_cast<Real>(random() >> 11), -53 - static_cast<int>(random() % 20)));
    const Real any = core::StoreReal48(std::ldexp(static_cast<Real>(random() >> 11), static_cast<int>(random() % 200) - 153));
    for (Real v : {near_one, 1 / near_one, any, -any}) values.push_back(v);
  }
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

}  // namespace
}  // namespace calc::filter
