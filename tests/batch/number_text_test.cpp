// The shortest digits of a stored real, found through doubles, are the digits
// the first implementation found through long doubles at every precision
// (kept here as the reference).
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "batch/document.h"
#include "batch/shortest_digits.h"
#include "core/real48.h"

namespace batch {
namespace {

namespace reference {

std::string FewestDigits(Real stored) {
  char buffer[64];
  for (int precision = 1; precision <= 21; ++precision) {
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, stored, std::chars_format::general, precision);
    Real back = 0;
    std::from_chars(buffer, written.ptr, back);
    if (core::StoreReal48(back) == stored) return std::string(buffer, written.ptr);
  }
  return ValueText(stored);
}

double NumberValue(Real value) {
  const std::string text = FewestDigits(core::StoreReal48(value));
  double d = 0;
  std::from_chars(text.data(), text.data() + text.size(), d);
  return d;
}

std::string NumberText(Real value) {
  const Real stored = core::StoreReal48(value);
  const double d = NumberValue(stored);
  if (core::StoreReal48(d) != stored) return FewestDigits(stored);
  char buffer[64];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, d);
  return std::string(buffer, written.ptr);
}

}  // namespace reference

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(NumberText, ShortestDigitsAsThroughLongDoubles) {
  std::vector<Real> values = {0.0L, -0.0L, 1.0L, -1.0L, 0.1L, 9000.0L, 1e-5L, 0.5L, 2.5L, 1e36L, 123.456L,
                              core::kReal48Max, -core::kReal48Max, core::kReal48Min, 0x1p127L, 0x1p-129L,
                              0x1.fffffffffe8p126L, 1e39L, 1e-40L, 4.9e-324L, 1e-310L};
  // Stored reals exactly halfway, in double, between two neighbours at a
  // short decimal: m = r * 10^16 * 2^k has 41 significant bits, its last set,
  // and its neighbours v = m -+ half a place read back as m at 12 or so
  // digits, where only the extended read decides (ties to the even one).
  for (int k = 0; k <= 70; ++k)
    for (int r : {9, 11, 13}) {
      const Real m = std::ldexp(static_cast<Real>(r) * 1e16L, k);
      const Real half = std::ldexp(1.0L, std::ilogb(m) - 40);
      for (Real v : {m - half, m + half, m - 3 * half, m + 3 * half}) values.push_back(v);
    }
  const Real near_ties[] = {17592186045184.0L, 17592186045216.0L};  // 17592186045200 lies halfway between them
  for (Real v : near_ties) values.push_back(v);
  std::mt19937_64 random(7);
  for (int i = 0; i < 40000; ++i) {
    // Stored reals of any exponent, and short decimals as typed.
    values.push_back(std::ldexp(static_cast<Real>(random() >> 24), static_cast<int>(random() % 260) - 170));
    values.push_back(static_cast<Real>(random() % 10000001) / std::pow(10.0L, static_cast<int>(random() % 12)));
  }
  int differing = 0;
  for (Real v : values) {
    const Real stored = core::StoreReal48(v);
    if (ShortestDigits(stored) != reference::FewestDigits(stored) || NumberText(v) != reference::NumberText(v) ||
        !SameBits(NumberValue(v), reference::NumberValue(v)))
      if (++differing <= 10)
        ADD_FAILURE() << std::hexfloat << v << ": " << ShortestDigits(stored) << " against "
                      << reference::FewestDigits(stored);
  }
  EXPECT_EQ(differing, 0);
  // The tie goes to the even significand: the shorter text belongs to it.
  EXPECT_EQ(NumberText(17592186045184.0L), "17592186045200");
  EXPECT_EQ(NumberText(17592186045216.0L), "17592186045220");
}

}  // namespace
}  // namespace batch
