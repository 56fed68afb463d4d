// The shortest digits of a stored real, found through doubles, are the digits
// the first implementation found through long doubles at every precision
// (kept here as the reference).
#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "batch/document.h"
#include "batch/shortest_digits.h"
#include "core/float_text.h"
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

// The digits as the program found them before they were taken from the
// double's shortest text: from its first 25 digits at every precision.
namespace previous {

// True when a double lies exactly halfway between two neighbouring stored
// reals (40-bit significands): 41 significant bits, the last of them set.
bool HalfwayBetweenStoredReals(double d) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &d, sizeof bits);
  return (bits & 0x1FFF) == 0x1000;
}

// A double's first 25 significant digits and its decimal exponent, from
// which its digits at any smaller precision are rounded.
struct LeadingDigits {
  static constexpr int kCount = 25;
  bool negative = false;
  char digits[kCount];
  int exponent = 0;  // of the first digit
};

LeadingDigits DigitsOf(double d) {
  LeadingDigits out;
  const std::string text = core::ScientificText(d, LeadingDigits::kCount - 1);
  const char* p = text.data();
  if (*p == '-') {
    out.negative = true;
    ++p;
  }
  out.digits[0] = *p++;
  ++p;  // the point
  for (int i = 1; i < LeadingDigits::kCount; ++i) out.digits[i] = *p++;
  ++p;  // 'e'
  const bool minus = *p++ == '-';
  std::from_chars(p, text.data() + text.size(), out.exponent);
  if (minus) out.exponent = -out.exponent;
  return out;
}

// The text to_chars writes for the double at `precision` significant digits
// (general format: printf's %.*g), rounded from its leading digits.  False
// when those digits end exactly halfway at that precision: only the exact
// value can tell which way that rounds.
bool PrecisionText(const LeadingDigits& d, int precision, char* out, char*& end) {
  const int p = precision;
  const char next = d.digits[p];
  bool rest = false;  // any digit after the next one that is not 0
  for (int i = p + 1; i < LeadingDigits::kCount && !rest; ++i) rest = d.digits[i] != '0';
  if (next == '5' && !rest) return false;
  char digits[LeadingDigits::kCount];
  std::memcpy(digits, d.digits, static_cast<std::size_t>(p));
  int exponent = d.exponent;
  if (next > '5' || (next == '5' && rest)) {
    int i = p - 1;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i >= 0) {
      ++digits[i];
    } else {
      digits[0] = '1';  // 9.99 became 10.0
      ++exponent;
    }
  }
  int used = p;  // without the trailing zeros
  while (used > 1 && digits[used - 1] == '0') --used;
  char* o = out;
  if (d.negative) *o++ = '-';
  if (exponent >= -4 && exponent < p) {
    if (exponent >= 0) {
      for (int i = 0; i <= exponent; ++i) *o++ = i < used ? digits[i] : '0';
      if (used > exponent + 1) {
        *o++ = '.';
        for (int i = exponent + 1; i < used; ++i) *o++ = digits[i];
      }
    } else {
      *o++ = '0';
      *o++ = '.';
      for (int i = 0; i < -exponent - 1; ++i) *o++ = '0';
      for (int i = 0; i < used; ++i) *o++ = digits[i];
    }
  } else {
    *o++ = digits[0];
    if (used > 1) {
      *o++ = '.';
      for (int i = 1; i < used; ++i) *o++ = digits[i];
    }
    *o++ = 'e';
    *o++ = exponent < 0 ? '-' : '+';
    const int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude < 10) *o++ = '0';
    o = std::to_chars(o, o + 8, magnitude).ptr;
  }
  end = o;
  return true;
}

// 10^k for the exponents of the stored reals' digits, to within a rounding.
double TenTo(int k) {
  static const auto table = [] {
    std::array<double, 200> t{};
    for (int i = 0; i < 200; ++i) t[static_cast<std::size_t>(i)] = std::pow(10.0, i - 100);
    return t;
  }();
  if (k < -100 || k >= 100) return std::pow(10.0, k);
  return table[static_cast<std::size_t>(k + 100)];
}

// The fewest significant digits that read back as the same stored real.  A
// stored real is exactly a double, so its digits at each precision are the
// double's, rounded here from its first 25 digits; read back as a double they
// round to the same stored real as read back in extended precision, unless
// the double read lands exactly halfway between two stored reals -- only then
// is the extended read taken.
std::string ShortestDigits(Real stored) {
  if (stored == 0) return "0";
  const double exact = static_cast<double>(stored);
  const LeadingDigits leading = DigitsOf(exact);
  // Half the last place of the 40-bit significand (the wider side).  A text
  // farther than that from the value cannot read back as it -- except above
  // the largest stored real, where every larger value is stored as it.
  const double half_place = std::ldexp(1.0, std::ilogb(exact) - 40);
  const bool may_skip = std::fabs(stored) != core::kReal48Max;
  char buffer[64];
  for (int precision = 1; precision <= 21; ++precision) {
    if (may_skip && precision <= 15) {
      // The text at this precision is the nearest multiple of its last
      // digit's unit; its distance, computed here to far better than 1 %,
      // decides the precisions that plainly fall short.
      const double unit = TenTo(leading.exponent - precision + 1);
      const double q = std::fabs(exact) / unit;
      if (std::fabs(q - std::nearbyint(q)) * unit > 1.01 * half_place) continue;
    }
    char* end = buffer;
    if (precision >= LeadingDigits::kCount || !PrecisionText(leading, precision, buffer, end)) {
      const std::string text = core::GeneralText(exact, precision);
      std::memcpy(buffer, text.data(), text.size());
      end = buffer + text.size();
    }
    const std::string_view written(buffer, static_cast<std::size_t>(end - buffer));
    const double back = core::ReadDouble(written);
    if (HalfwayBetweenStoredReals(back)) {
      const Real extended = core::ReadLongDouble(written);
      if (core::StoreReal48(extended) == stored) return std::string(buffer, end);
    } else if (core::StoreReal48(back) == stored) {
      return std::string(buffer, end);
    }
  }
  // Never reached: 14 digits always hold a 40-bit significand.
  return core::ShortestText(static_cast<long double>(stored));
}

std::string NumberText(Real value) {
  const Real stored = core::StoreReal48(value);
  const double d = core::ReadDouble(ShortestDigits(stored));
  if (core::StoreReal48(d) != stored) return ShortestDigits(stored);
  return core::ShortestText(d);
}

}  // namespace previous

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

// The digits rounded from the double's shortest text are the digits rounded
// from its exact value, on a large sample: every power of two and of ten a
// stored real reaches with its neighbours, the ends of the range and beyond
// (subnormal doubles included), ties at every short precision, values that
// are no stored reals, and stored reals of random significands.
TEST(NumberText, DigitsAsFromTheExactValue) {
  std::vector<Real> values;
  const auto with_neighbours = [&values](Real v) {
    const Real stored = core::StoreReal48(v);
    const Real place = stored == 0 ? 0 : std::ldexp(1.0L, std::ilogb(stored) - 39);
    for (int k = -2; k <= 2; ++k) {
      values.push_back(stored + k * place);
      values.push_back(-(stored + k * place));
    }
  };
  for (int e = -140; e <= 130; ++e) with_neighbours(std::ldexp(1.0L, e));
  for (int e = -45; e <= 45; ++e) {
    with_neighbours(std::pow(10.0L, e));
    for (int m : {5, 15, 25, 125, 995, 9995}) with_neighbours(m * std::pow(10.0L, e));
  }
  for (Real v : {core::kReal48Max, core::kReal48Min, 1e-310L, 4.9e-324L, 1e38L, 1.7e38L, 2.9e-39L, 0x1p-129L,
                 0x1.fffffffffep+126L, 1e4000L, 1e-4000L})
    with_neighbours(v);
  std::mt19937_64 random(20261231);
  for (int i = 0; i < 300000; ++i) {
    const auto significand = static_cast<Real>((random() >> 24) | (std::uint64_t{1} << 39));
    values.push_back(std::ldexp(significand, static_cast<int>(random() % 270) - 180));
    values.push_back(static_cast<Real>(random() % 100000001) / std::pow(10.0L, static_cast<int>(random() % 16)));
    values.push_back(std::ldexp(static_cast<Real>(random()), static_cast<int>(random() % 200) - 160));
  }
  int differing = 0;
  for (Real v : values) {
    const Real stored = core::StoreReal48(v);
    const std::string now = NumberText(v), before = previous::NumberText(v);
    if (ShortestDigits(stored) != previous::ShortestDigits(stored) || now != before)
      if (++differing <= 10) ADD_FAILURE() << std::hexfloat << v << ": " << now << " against " << before;
  }
  EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace batch

namespace batch {
namespace {

// The digits found from the exact value in integer arithmetic are those the
// search through the precisions finds, field for field, wherever the exact
// way takes the value: every power of two and of ten with its neighbours,
// the stored reals whose 41-bit halfway neighbours read back only through the
// extended read (where an end of the interval or its tie rule decides),
// decimals exactly halfway at a short precision, both ends of the range the
// exact way takes, and random significands.
TEST(NumberText, ExactDigitsAsTheSearchFinds) {
  std::vector<Real> values;
  const auto with_neighbours = [&values](Real v) {
    const Real stored = core::StoreReal48(v);
    if (stored == 0) return;
    const Real place = std::ldexp(1.0L, std::ilogb(stored) - 39);
    for (int k = -3; k <= 3; ++k) {
      values.push_back(stored + k * place);
      values.push_back(-(stored + k * place));
    }
  };
  for (int e = -50; e <= 60; ++e) with_neighbours(std::ldexp(1.0L, e));
  for (int e = -14; e <= 16; ++e) {
    with_neighbours(std::pow(10.0L, e));
    for (int m : {5, 15, 25, 125, 995, 9995, 99995, 12345, 999999}) with_neighbours(m * std::pow(10.0L, e));
  }
  // The shortest decimals whose nearest stored real they are not quite: a
  // decimal d of 6 to 13 digits, the stored reals next to it on each side.
  std::mt19937_64 random(20261231);
  for (int i = 0; i < 100000; ++i) {
    const Real d = static_cast<Real>(random() % 10000000000000) / std::pow(10.0L, static_cast<int>(random() % 26) - 2);
    with_neighbours(d);
    const auto significand = static_cast<Real>((random() >> 24) | (std::uint64_t{1} << 39));
    values.push_back(std::ldexp(significand, static_cast<int>(random() % 100) - 85));
  }
  // Stored reals halfway, in double, at 12 or so digits (as in the test
  // above), where the tie to the even significand decides.
  for (int k = -30; k <= 0; ++k)
    for (int r : {9, 11, 13, 17}) {
      const Real m = std::ldexp(static_cast<Real>(r) * 1e16L, k);
      const Real half = std::ldexp(1.0L, std::ilogb(m) - 40);
      for (Real v : {m - half, m + half, m - 3 * half, m + 3 * half}) values.push_back(v);
    }
  // Short decimals t within a 64-bit half place (2^(e-25)) of a midpoint M
  // between two stored reals s < s' = s + 2^e, yet not on it: the extended
  // read gives M, which stores as the even one of them, and whether t falls
  // short of M or beyond it decides against the interval's ends as drawn
  // there (M less or more 2^(e-25)) rather than M itself.  With s in
  // [2^j, 2^(j+1)), M = (2m + 1) 2^-a, a = 40 - j, and t = D 10^-b:
  // t - M = N / (2^a 5^b), N = D 2^(a-b) - (2m + 1) 5^b; so for a small odd N
  // of either sign (|N| < 5^b / 2^24), 2m + 1 = -N / 5^b modulo 2^(a-b) -- its
  // low bits -- and the high bits of m free; b such that t is the nearest
  // decimal of its precision to s and s'.
  for (const auto& [j, b] : {std::pair{0, 11}, std::pair{-3, 12}, std::pair{-5, 12}, std::pair{-10, 14}}) {
    const int a = 40 - j, bits = a - b;
    std::uint64_t five = 1;
    for (int i = 0; i < b; ++i) five *= 5;
    std::uint64_t inverse = five;  // of 5^b modulo 2^64, by Newton's iteration
    for (int i = 0; i < 6; ++i) inverse *= 2 - five * inverse;
    const std::uint64_t low_mask = (std::uint64_t{1} << bits) - 1;
    for (std::int64_t n : {1, -1, 3, -3}) {
      const std::uint64_t odd = (static_cast<std::uint64_t>(-n) * inverse) & low_mask;  // 2m + 1, its low bits
      for (std::uint64_t high = 0; high < 8; ++high) {
        const std::uint64_t free_bits = (high * 0x9E3779B97F4A7C15) & ((std::uint64_t{1} << (40 - bits)) - 1);
        const std::uint64_t m = (std::uint64_t{1} << 39) | free_bits << (bits - 1) | odd >> 1;
        for (std::uint64_t neighbour : {m, m + 1}) values.push_back(std::ldexp(static_cast<Real>(neighbour), j - 39));
      }
    }
  }
  int taken = 0, differing = 0, halfway = 0;
  for (Real v : values) {
    const Real stored = core::StoreReal48(v);
    StoredDigits exact;
    if (!ExactShortestDigits(stored, exact)) continue;
    ++taken;
    const StoredDigits searched = SearchedShortestDigits(stored);
    if (previous::HalfwayBetweenStoredReals(searched.value)) ++halfway;
    char exact_text[64], searched_text[64];
    const std::string written(exact_text, WriteNumberText(exact, exact_text));
    const std::string before(searched_text, WriteNumberText(searched, searched_text));
    if (exact.Text() != searched.Text() || exact.precision != searched.precision ||
        !SameBits(exact.value, searched.value) || exact.reads_back != searched.reads_back || written != before)
      if (++differing <= 10)
        ADD_FAILURE() << std::hexfloat << stored << ": " << exact.Text() << " (" << written << ") against "
                      << searched.Text() << " (" << before << ")";
  }
  EXPECT_EQ(differing, 0);
  EXPECT_GE(halfway, 100);                                    // texts that only the extended read decides
  EXPECT_GT(taken, static_cast<int>(values.size()) * 3 / 4);  // the exact way takes the common magnitudes
  // Outside its range, and at 0, the exact way declines.
  StoredDigits out;
  for (Real v : {0.0L, 1e-13L, 1e16L, core::kReal48Max, core::kReal48Min})
    EXPECT_FALSE(ExactShortestDigits(core::StoreReal48(v), out)) << v;
  EXPECT_EQ(ShortestDigits(core::kReal48Max), "2e+38");  // every larger value stores as it
  EXPECT_EQ(ShortestDigits(-core::kReal48Max), "-2e+38");
  EXPECT_EQ(ShortestDigits(core::StoreReal48(0.1L)), "0.1");
  EXPECT_EQ(ShortestDigits(core::StoreReal48(-2.5e-7L)), "-2.5e-07");
}

}  // namespace
}  // namespace batch
