#include "core/real48.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace core {
namespace {

using Bytes = std::array<std::uint8_t, 6>;

struct LayoutCase {
  const char* name;
  Real value;
  Bytes bytes;
};

TEST(Real48Test, ByteLayout) {
  const LayoutCase cases[] = {
      {"one", 1.0L, {0x81, 0, 0, 0, 0, 0}},
      {"minus one", -1.0L, {0x81, 0, 0, 0, 0, 0x80}},
      {"half", 0.5L, {0x80, 0, 0, 0, 0, 0}},
      {"two", 2.0L, {0x82, 0, 0, 0, 0, 0}},
      {"one and a half", 1.5L, {0x81, 0, 0, 0, 0, 0x40}},
      {"ten", 10.0L, {0x84, 0, 0, 0, 0, 0x20}},
      {"minus 3.75", -3.75L, {0x82, 0, 0, 0, 0, 0xF0}},
      {"lowest fraction bit", 1.0L + 0x1p-39L, {0x81, 0x01, 0, 0, 0, 0}},
      // Fraction 0x123456789A: least significant byte first.
      {"pattern", 1.0L + 0x123456789AL * 0x1p-39L, {0x81, 0x9A, 0x78, 0x56, 0x34, 0x12}},
      {"largest", kReal48Max, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
      {"minus largest", -kReal48Max, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"smallest", kReal48Min, {0x01, 0, 0, 0, 0, 0}},
      {"zero", 0.0L, {0, 0, 0, 0, 0, 0}},
      {"negative zero", -0.0L, {0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EncodeReal48(c.value), c.bytes);
    EXPECT_EQ(DecodeReal48(c.bytes), c.value);
  }
}

TEST(Real48Test, DecodeOfZeroExponentIsZeroWhateverTheOtherBytes) {
  Real v = DecodeReal48({0x00, 0x12, 0x34, 0x56, 0x78, 0x9A});
  EXPECT_EQ(v, 0.0L);
  EXPECT_FALSE(std::signbit(v));
}

struct RoundCase {
  const char* name;
  Real value;
  Real stored;
};

TEST(Real48Test, RoundsToFortyBitsNearestTiesToEven) {
  const Real ulp = 0x1p-39L;  // of the significand at 1.0
  const RoundCase cases[] = {
      {"exact", 1.0L + ulp, 1.0L + ulp},
      {"below half", 1.0L + ulp / 4, 1.0L},
      {"tie to even below", 1.0L + ulp / 2, 1.0L},
      {"tie to even above", 1.0L + 3 * ulp / 2, 1.0L + 2 * ulp},
      {"just above the tie", 1.0L + ulp / 2 + 0x1p-62L, 1.0L + ulp},
      {"just below the tie", 1.0L + 3 * ulp / 2 - 0x1p-62L, 1.0L + ulp},
      {"negative tie", -(1.0L + 3 * ulp / 2), -(1.0L + 2 * ulp)},
      {"carry into the exponent", 2.0L - ulp / 4, 2.0L},
      {"tie carries into the exponent", 2.0L - ulp / 2, 2.0L},
      {"largest significand kept", 2.0L - ulp, 2.0L - ulp},
      {"large value", 0x1.23456789abcdefp+100L, 0x1.23456789acp+100L},
      {"small value", 0x1.fffffffffe7p-100L, 0x1.fffffffffep-100L},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StoreReal48(c.value), c.stored);
    EXPECT_EQ(DecodeReal48(EncodeReal48(c.value)), c.stored);
  }
}

TEST(Real48Test, CarryIntoTheExponentEncodes) {
  EXPECT_EQ(EncodeReal48(2.0L - 0x1p-41L), (Bytes{0x82, 0, 0, 0, 0, 0}));
  // Rounding up past the largest value saturates instead of wrapping to byte 0.
  EXPECT_EQ(EncodeReal48(0x1.ffffffffffp+126L), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}));
  // Rounding up from below the smallest exponent gives the smallest value.
  EXPECT_EQ(EncodeReal48(kReal48Min * (1.0L - 0x1p-42L)), (Bytes{0x01, 0, 0, 0, 0, 0}));
}

TEST(Real48Test, OutOfRangeAndSpecialValues) {
  const Real inf = std::numeric_limits<Real>::infinity();
  const RoundCase cases[] = {
      {"largest stays", kReal48Max, kReal48Max},
      {"rounds to the largest", 0x1.fffffffffe7fp+126L, kReal48Max},
      {"tie above the largest", 0x1.ffffffffffp+126L, kReal48Max},
      {"2^127", 0x1p127L, kReal48Max},
      {"1e39", 1e39L, kReal48Max},
      {"-1e39", -1e39L, -kReal48Max},
      {"largest long double", LDBL_MAX, kReal48Max},
      {"infinity", inf, kReal48Max},
      {"minus infinity", -inf, -kReal48Max},
      {"smallest stays", kReal48Min, kReal48Min},
      {"rounds up to the smallest", kReal48Min * (1.0L - 0x1p-42L), kReal48Min},
      {"half the smallest", kReal48Min / 2, 0.0L},
      {"just below the smallest", kReal48Min * (1.0L - 0x1p-38L), 0.0L},
      {"1e-40", 1e-40L, 0.0L},
      {"-1e-40", -1e-40L, 0.0L},
      {"denormal long double", LDBL_TRUE_MIN, 0.0L},
      {"NaN", std::numeric_limits<Real>::quiet_NaN(), 0.0L},
      {"negative zero", -0.0L, 0.0L},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Real stored = StoreReal48(c.value);
    EXPECT_EQ(stored, c.stored);
    EXPECT_EQ(std::signbit(stored), std::signbit(c.stored));
  }
}

// A value taken apart is the value StoreReal48 stores, put together again:
// in range, at a tie, carried into the exponent, saturated, flushed to 0.
TEST(Real48Test, PartsAreTheStoredValue) {
  const Real inf = std::numeric_limits<Real>::infinity();
  for (Real v : {1.0L, -1.0L, 0.1L, -123.456L, 1.0L + 0x1p-40L, 1.0L + 0x3p-40L, 2.0L - 0x1p-41L, kReal48Max, -1e39L,
                 inf, kReal48Min, kReal48Min * (1.0L - 0x1p-42L), kReal48Min / 2, 0.0L, -0.0L,
                 std::numeric_limits<Real>::quiet_NaN(), LDBL_TRUE_MIN}) {
    SCOPED_TRACE(static_cast<double>(v));
    const Real48Parts p = PartsOfReal48(v);
    const Real stored = StoreReal48(v);
    if (stored == 0) {
      EXPECT_EQ(p.exponent, 0);
      continue;
    }
    EXPECT_GE(p.significand, std::uint64_t{1} << 39);
    EXPECT_LT(p.significand, std::uint64_t{1} << 40);
    const Real back = std::ldexp(static_cast<Real>(p.significand), p.exponent - 129 - 39);
    EXPECT_EQ(p.negative ? -back : back, stored);
  }
}

#if LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384
// On the x87 format a value well inside the range is rounded in place; it
// must store as the general rounding stores it: every significand's last 24
// bits just below, at and above the half, with and without a carry into the
// exponent, at and beyond both ends of the range, either sign.
TEST(Real48Test, RoundingInPlaceIsTheGeneralRounding) {
  const auto make = [](bool negative, int biased_by_129, std::uint64_t significand) {
    const auto top = static_cast<std::uint16_t>((negative ? 0x8000 : 0) + biased_by_129 - 129 + 16383);
    unsigned char bytes[sizeof(Real)] = {};
    std::memcpy(bytes, &significand, sizeof significand);
    std::memcpy(bytes + 8, &top, sizeof top);
    Real value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
  };
  std::mt19937_64 random(48);
  int compared = 0;
  for (const int biased : {-1, 0, 1, 2, 100, 129, 200, 253, 254, 255, 256}) {
    for (int i = 0; i < 2000; ++i) {
      const std::uint64_t high = (random() | (std::uint64_t{1} << 63)) & ~std::uint64_t{0xFFFFFF};
      const std::uint64_t top_bits = i % 7 == 0 ? ~std::uint64_t{0xFFFFFF} : high;  // all ones: the carry
      for (const std::uint64_t low :
           {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{0x7FFFFF}, std::uint64_t{0x800000},
            std::uint64_t{0x800001}, std::uint64_t{0xFFFFFF}, random() & 0xFFFFFF}) {
        for (const bool negative : {false, true}) {
          const Real v = make(negative, biased, top_bits | low);
          const Real in_place = StoreReal48(v), general = StoreReal48Outside(v);
          ASSERT_EQ(std::memcmp(&in_place, &general, 10), 0)
              << "biased " << biased << ", significand " << std::hex << (top_bits | low);
          ++compared;
        }
      }
    }
  }
  EXPECT_GT(compared, 300000);
}
#endif

TEST(Real48Test, StoredDecimalsKeepAboutTwelveDigits) {
  for (Real v : {0.1L, 1.0L / 3, 6.283185307179586L, 1e-12L, 12345.678L, -2.2e-30L, 3.3e37L}) {
    SCOPED_TRACE(static_cast<double>(v));
    Real stored = StoreReal48(v);
    EXPECT_LE(std::fabs(stored - v), std::fabs(v) * 0x1p-40L);
    EXPECT_EQ(StoreReal48(stored), stored);  // storing twice changes nothing
    EXPECT_EQ(DecodeReal48(EncodeReal48(v)), stored);
  }
}

}  // namespace
}  // namespace core
