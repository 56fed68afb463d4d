#include "core/float_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace core {
namespace {

template <typename... Args>
std::string StdChars(Args... args) {
  char buffer[128];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, args...);
  return std::string(buffer, written.ptr);
}

// Values of every kind the program prints: round numbers, powers of two (a
// narrower rounding interval below), ten's powers at the fixed/exponent edge,
// and random significands over the whole exponent range.
template <typename T>
std::vector<T> Samples() {
  std::vector<T> values = {0,      -0.0,   1,      -1,    0.1,   9000,   1e-5,   123456, 1e15, 1e16, 1e17,
                           1e21,   1e22,   1e-4,   1e-3,  0.5,   1.5e300, 5e-324, 2.5,   100,  1234.5678};
  for (int k = -1070; k <= 1020; k += 7) values.push_back(std::ldexp(T{1}, k));
  std::mt19937_64 random(17);
  std::uniform_real_distribution<double> significand(1, 10);
  std::uniform_int_distribution<int> exponent(-300, 300);
  for (int i = 0; i < 20000; ++i) {
    T v = static_cast<T>(significand(random)) * std::pow(T{10}, static_cast<T>(exponent(random)));
    if (i % 3 == 0) v = std::nearbyint(v / std::pow(T{10}, static_cast<T>(exponent(random) % 8)));
    values.push_back(i % 2 ? -v : v);
  }
  return values;
}

TEST(FloatText, PrintfTextsAreThoseOfToChars) {
  for (double v : Samples<double>()) {
    ASSERT_EQ(printf_text::ShortestText(v), StdChars(v)) << v;
    ASSERT_EQ(printf_text::ReadDouble(StdChars(v)), v);
    for (int precision : {1, 6, 12, 17, 24}) {
      ASSERT_EQ(printf_text::GeneralText(v, precision), StdChars(v, std::chars_format::general, precision));
      ASSERT_EQ(printf_text::ScientificText(v, precision), StdChars(v, std::chars_format::scientific, precision));
    }
  }
  for (long double v : Samples<long double>()) {
    ASSERT_EQ(printf_text::ShortestText(v), StdChars(v)) << static_cast<double>(v);
    for (int precision : {1, 6, 12, 21})
      ASSERT_EQ(printf_text::GeneralText(v, precision), StdChars(v, std::chars_format::general, precision));
    ASSERT_EQ(printf_text::ReadLongDouble(StdChars(v)), v);
  }
}

TEST(FloatText, ExtendedPrecisionIsSixtyFourBits) {
  EXPECT_EQ(ToExtended(1.0L / 3), 1.0L / 3);
  EXPECT_EQ(ToExtended(-0x1.fffffffffffffffep+10L), -0x1.fffffffffffffffep+10L);
}

}  // namespace
}  // namespace core
