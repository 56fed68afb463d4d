#include "core/number_format.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>

namespace core {
namespace {

struct FormatCase {
  Real value;
  int width;
  int decimals;
  const char* text;
};

void CheckFormats(const FormatCase* begin, const FormatCase* end) {
  for (const FormatCase* c = begin; c != end; ++c) {
    EXPECT_EQ(FormatReal(c->value, c->width, c->decimals), c->text)
        << "value " << static_cast<double>(c->value) << ", width " << c->width << ", decimals " << c->decimals;
  }
}

TEST(NumberFormatTest, FixedNotation) {
  const FormatCase cases[] = {
      {1000.0L, 11, 3, "   1000.000"},
      {12.5L, 11, 3, "     12.500"},
      {0.5L, 11, 3, "      0.500"},    // "0" before the point below 1
      {-0.25L, 8, 3, "  -0.250"},
      {-1e-7L, 11, 3, "     -0.000"},   // negative, even when the digits are all 0
      {-0.0004L, 0, 3, "-0.000"},
      {-0.0L, 11, 3, "      0.000"},    // negative zero is zero
      {0.0L, 0, 0, "0"},
      {0.4L, 3, 0, "  0"},
      {-0.4L, 3, 0, " -0"},
      {123456.789L, 3, 2, "123456.79"},   // never cut to the width
      {123456789012.0L, 0, 0, "123456789012"},
      {0x1p100L, 0, 1, "1267650600228229401496703205376.0"},
      {1e-4000L, 6, 3, " 0.000"},
      {std::numeric_limits<Real>::denorm_min(), 0, 2, "0.00"},
      {7.0L, 10, 5, "   7.00000"},
  };
  CheckFormats(std::begin(cases), std::end(cases));
}

TEST(NumberFormatTest, FixedRoundsHalfUpOnTheExactValue) {
  const FormatCase cases[] = {
      // Exact binary halves round up (away from zero).
      {0.125L, 0, 2, "0.13"},
      {2.5L, 0, 0, "3"},
      {0.5L, 0, 0, "1"},
      {1.5L, 0, 0, "2"},
      {-12.25L, 9, 1, "    -12.3"},
      {999.5L, 5, 0, " 1000"},    // the carry makes a new integer digit
      {9.9996L, 0, 3, "10.000"},
      // Decimal "halves" are not exact in binary: the exact value decides.
      // 1.0005L = 1.000500000000000000010..., above the half.
      {1.0005L, 0, 3, "1.001"},
      // 1.005L = 1.004999999999999999995..., below the half.
      {1.005L, 0, 2, "1.00"},
      {2.675L, 0, 2, "2.67"},
      {0.15L, 0, 1, "0.2"},       // 0.150000000000000000005...
      {0.35L, 0, 1, "0.3"},       // 0.349999999999999999994...
      {12.345L, 0, 2, "12.35"},   // 12.345000000000000000242...
      // The same decimals as doubles lie on other sides of the half.
      {1.065L, 0, 2, "1.07"},                      // 1.06500000000000000005...
      {static_cast<Real>(1.065), 0, 2, "1.06"},    // 1.06499999999999994671...
      {static_cast<Real>(0.15), 0, 1, "0.1"},      // 0.1499999999999999944...
      // Stored as Real48: 1.0005 becomes 1.000500000000101..., 1.005 becomes
      // 1.004999999999199...
      {StoreReal48(1.0005L), 0, 3, "1.001"},
      {StoreReal48(1.005L), 0, 2, "1.00"},
      // A half far below the last digit still counts.
      {0.5L + 0x1p-60L, 0, 0, "1"},
      {0.5L - 0x1p-60L, 0, 0, "0"},
      {0.0005L + 0x1p-70L, 0, 3, "0.001"},
  };
  CheckFormats(std::begin(cases), std::end(cases));
}

TEST(NumberFormatTest, ExponentNotation) {
  const FormatCase cases[] = {
      {1.2e6L, 10, -1, " 1.2E+0006"},
      {-1.2e6L, 10, -1, "-1.2E+0006"},
      {0.00001234L, 11, -1, " 1.23E-0005"},   // a field echo below 0.0001
      {0.00005L, 11, -1, " 5.00E-0005"},
      {0.00009999L, 11, -1, " 1.00E-0004"},   // rounding carries into the exponent
      {9.96L, 10, -1, " 1.0E+0001"},
      {9.95L, 10, -1, " 9.9E+0000"},          // 9.9499999999999999998...
      {9.75L, 10, -1, " 9.8E+0000"},          // exact half rounds up
      {0.0L, 11, -1, " 0.00E+0000"},
      {-0.0L, 10, -1, " 0.0E+0000"},
      {-2.5L, 11, -1, "-2.50E+0000"},
      {1234.0L, 5, -1, " 1.2E+0003"},   // at least one digit after the point
      {1234.0L, 0, -1, " 1.2E+0003"},
      {1.0L / 3, 20, -1, " 3.33333333333E-0001"},
      // Digits far below the last one decide, also for large whole numbers.
      {1.4499999e30L, 10, -1, " 1.4E+0030"},
      {0x1p100L, 12, -1, " 1.268E+0030"},
      {1e-4000L, 10, -1, " 1.0E-4000"},
      {1e4000L, 10, -1, " 1.0E+4000"},
      {std::numeric_limits<Real>::denorm_min(), 12, -1, " 3.645E-4951"},
      {kReal48Max, 20, -1, " 1.70141183460E+0038"},
      {kReal48Min, 20, -1, " 2.93873587706E-0039"},
  };
  CheckFormats(std::begin(cases), std::end(cases));
}

TEST(NumberFormatTest, HugeValuesWithDecimalsSwitchToExponentNotation) {
  const Real just_above_1e36 = std::nextafter(1e36L, std::numeric_limits<Real>::infinity());
  const FormatCase cases[] = {
      // 1e37L = 9.99999999999999999993e36: 18 digits round up to 1.000...
      {1e37L, 0, 2, " 1.00000000000000000E+0037"},
      {1e37L, 30, 2, "     1.00000000000000000E+0037"},
      {-1e37L, 10, 3, "-1.00000000000000000E+0037"},
      // The long double nearest 10^36 lies below it and is written in full.
      {1e36L, 0, 0, "999999999999999999978714485678407680"},
      {just_above_1e36, 0, 0, " 1.00000000000000000E+0036"},
      {kReal48Max, 0, 3, " 1.70141183460314489E+0038"},
      {1e34L, 0, 0, "10000000000000000000124914828836864"},
  };
  CheckFormats(std::begin(cases), std::end(cases));
}

TEST(NumberFormatTest, ValuesThatAreNotFiniteAreWrittenAsStored) {
  const Real inf = std::numeric_limits<Real>::infinity();
  const Real nan = std::numeric_limits<Real>::quiet_NaN();
  const FormatCase cases[] = {
      {nan, 11, 3, "      0.000"},
      {nan, 10, -1, " 0.0E+0000"},
      {inf, 10, -1, " 1.7E+0038"},
      {-inf, 10, -1, "-1.7E+0038"},
      {-inf, 11, 3, "-1.70141183460314489E+0038"},
  };
  CheckFormats(std::begin(cases), std::end(cases));
}

TEST(NumberFormatTest, Integers) {
  EXPECT_EQ(FormatInteger(7, 10), "         7");
  EXPECT_EQ(FormatInteger(-32768, 3), "-32768");
  EXPECT_EQ(FormatInteger(0), "0");
  EXPECT_EQ(FormatInteger(LLONG_MIN, 0), "-9223372036854775808");
}

struct IntegerCase {
  Real value;
  long long rounded;
  long long truncated;
};

TEST(NumberFormatTest, RoundingToIntegers) {
  const Real inf = std::numeric_limits<Real>::infinity();
  const IntegerCase cases[] = {
      {0.5L, 0, 0},
      {1.5L, 2, 1},
      {2.5L, 2, 2},
      {3.5L, 4, 3},
      {-0.5L, 0, 0},
      {-1.5L, -2, -1},
      {-2.5L, -2, -2},
      {2.4999999L, 2, 2},
      {2.5000001L, 3, 2},
      {-3.7L, -4, -3},
      {0x1p62L + 1.5L, 0x4000000000000002LL, 0x4000000000000001LL},  // no double rounding
      {0x1p63L - 1, LLONG_MAX, LLONG_MAX},
      {-0x1p63L, LLONG_MIN, LLONG_MIN},
      {1e30L, LLONG_MAX, LLONG_MAX},
      {-1e30L, LLONG_MIN, LLONG_MIN},
      {inf, LLONG_MAX, LLONG_MAX},
      {-inf, LLONG_MIN, LLONG_MIN},
      {std::numeric_limits<Real>::quiet_NaN(), 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<double>(c.value));
    EXPECT_EQ(RoundHalfEven(c.value), c.rounded);
    EXPECT_EQ(TruncToInteger(c.value), c.truncated);
  }
  EXPECT_EQ(IntPart(-2.9L), -2.0L);
  EXPECT_EQ(IntPart(1e30L + 0.0L), 1e30L);
  EXPECT_EQ(IntPart(inf), inf);
}

}  // namespace
}  // namespace core
