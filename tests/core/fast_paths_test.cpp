// Rounding to Real48 by bits and writing numbers through a stack buffer give
// the very results of the first implementations, kept here as the reference:
// frexp/ldexp rounding, and printf of the full exact decimal expansion.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/number_format.h"
#include "core/real48.h"

namespace core {
namespace {

// --- the reference implementations ------------------------------------------

namespace reference {

struct Parts {
  bool negative = false;
  int exponent = 0;
  std::uint64_t fraction = 0;
};

constexpr std::uint64_t kHiddenBit = std::uint64_t{1} << 39;
constexpr std::uint64_t kFractionMask = kHiddenBit - 1;

Parts RoundToParts(Real value) {
  if (std::isnan(value) || value == 0) return {};
  bool negative = std::signbit(value);
  if (std::isinf(value)) return {negative, 255, kFractionMask};
  int e = 0;
  Real m = std::frexp(std::fabs(value), &e);
  Real scaled = std::ldexp(m, 40);
  auto significand = static_cast<std::uint64_t>(scaled);
  Real rest = scaled - static_cast<Real>(significand);
  if (rest > 0.5L || (rest == 0.5L && (significand & 1) != 0)) ++significand;
  if (significand == (kHiddenBit << 1)) {
    significand = kHiddenBit;
    ++e;
  }
  long biased = static_cast<long>(e) - 1 + 129;
  if (biased > 255) return {negative, 255, kFractionMask};
  if (biased < 1) return {};
  return {negative, static_cast<int>(biased), significand & kFractionMask};
}

Real StoreReal48(Real value) {
  const Parts p = RoundToParts(value);
  if (p.exponent == 0) return 0;
  Real magnitude = std::ldexp(static_cast<Real>(p.fraction | kHiddenBit), p.exponent - 129 - 39);
  return p.negative ? -magnitude : magnitude;
}

std::string PrintLongDouble(const char* format, int precision, Real value) {
  int n = std::snprintf(nullptr, 0, format, precision, value);
  if (n <= 0) return {};
  std::string out(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), format, precision, value);
  out.resize(static_cast<std::size_t>(n));
  return out;
}

bool IncrementDigits(std::string& digits) {
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return false;
    }
    digits[i] = '0';
  }
  return true;
}

int Log10UpperBound(int e) { return e * 30103 / 100000 + 1; }

std::string FixedDigits(Real magnitude, int decimals, std::size_t& integer_digits) {
  int e = 0;
  if (magnitude != 0) std::frexp(magnitude, &e);
  if (magnitude == 0 || static_cast<long>(e) * 100 < -200 - 333L * decimals) {
    integer_digits = 1;
    return std::string(static_cast<std::size_t>(decimals) + 1, '0');
  }
  int precision = std::max(decimals + 1, LDBL_MANT_DIG - e);
  std::string text = PrintLongDouble("%.*Lf", precision, magnitude);
  std::size_t point = text.find('.');
  std::string digits = text.substr(0, point) + text.substr(point + 1, static_cast<std::size_t>(decimals));
  integer_digits = point;
  if (text[point + 1 + static_cast<std::size_t>(decimals)] >= '5' && IncrementDigits(digits)) {
    digits.insert(digits.begin(), '1');
    ++integer_digits;
  }
  return digits;
}

std::string ExponentDigits(Real magnitude, int mantissa_digits, long& exponent) {
  std::size_t wanted = static_cast<std::size_t>(mantissa_digits) + 1;
  exponent = 0;
  if (magnitude == 0) return std::string(wanted, '0');
  int e = 0;
  std::frexp(magnitude, &e);
  int fraction_digits = std::max(0, LDBL_MANT_DIG - e);
  int precision = std::max(mantissa_digits + 1, Log10UpperBound(e) + 1 + fraction_digits);
  std::string text = PrintLongDouble("%.*Le", precision, magnitude);
  std::size_t e_pos = text.find('e');
  std::string digits = text.substr(0, 1) + text.substr(2, e_pos - 2);
  exponent = std::strtol(text.c_str() + e_pos + 1, nullptr, 10);
  bool round_up = digits[wanted] >= '5';
  digits.resize(wanted);
  if (round_up && IncrementDigits(digits)) {
    digits.insert(digits.begin(), '1');
    digits.pop_back();
    ++exponent;
  }
  return digits;
}

std::string ExponentText(bool negative, Real magnitude, int mantissa_digits) {
  long exponent = 0;
  std::string digits = ExponentDigits(magnitude, mantissa_digits, exponent);
  std::string out(1, negative ? '-' : ' ');
  out += digits[0];
  out += '.';
  out.append(digits, 1, std::string::npos);
  char tail[32];
  std::snprintf(tail, sizeof tail, "E%c%04ld", exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
  out += tail;
  return out;
}

bool AtLeastTenTo36(Real magnitude) {
  if (magnitude != 1e36L) return magnitude > 1e36L;
  return PrintLongDouble("%.*Lf", 0, magnitude).size() > 36;
}

std::string PadLeft(std::string text, int width) {
  if (width > 0 && text.size() < static_cast<std::size_t>(width))
    text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
  return text;
}

std::string FormatReal(Real value, int width, int decimals) {
  decimals = std::min(decimals, 4096);
  width = std::min(width, 4096);
  if (!std::isfinite(value)) value = StoreReal48(value);
  bool negative = value < 0;
  Real magnitude = std::fabs(value);
  std::string text;
  if (decimals >= 0 && !AtLeastTenTo36(magnitude)) {
    std::size_t integer_digits = 0;
    std::string digits = FixedDigits(magnitude, decimals, integer_digits);
    if (negative) text += '-';
    text.append(digits, 0, integer_digits);
    if (decimals > 0) {
      text += '.';
      text.append(digits, integer_digits, std::string::npos);
    }
  } else {
    text = ExponentText(negative, magnitude, decimals >= 0 ? 17 : (width > 10 ? width - 9 : 1));
  }
  return PadLeft(std::move(text), width);
}

}  // namespace reference

// --- the values ---------------------------------------------------------------

// The ten bytes of an x87 extended value (its significand and sign/exponent).
Real Extended(std::uint64_t significand, int biased_exponent, bool negative) {
  unsigned char bytes[sizeof(Real)] = {};
  std::memcpy(bytes, &significand, 8);
  const auto top = static_cast<std::uint16_t>((negative ? 0x8000 : 0) | (biased_exponent & 0x7FFF));
  std::memcpy(bytes + 8, &top, 2);
  Real value = 0;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

bool SameBits(Real a, Real b) { return std::memcmp(&a, &b, 10) == 0; }

// Edge values: zeros, infinities, NaN, the Real48 limits and their
// neighbours, exact ties of the 40-bit rounding and the values beside them,
// long double and double denormals, and decimal ties of the fixed notation.
std::vector<Real> EdgeValues() {
  std::vector<Real> values = {0.0L, -0.0L, std::numeric_limits<Real>::infinity(),
                              -std::numeric_limits<Real>::infinity(), std::numeric_limits<Real>::quiet_NaN(),
                              kReal48Max, -kReal48Max, kReal48Min, -kReal48Min,
                              std::numeric_limits<Real>::denorm_min(), std::numeric_limits<Real>::min(),
                              std::numeric_limits<Real>::max(), LDBL_MIN / 3, 1e-310L, 4.9e-324L,
                              0x1p127L, 0x1p-129L, 0x1.fffffffffep126L, 0x1.ffffffffff8p126L, 0x1.ffffffffff7p126L,
                              0x1.ffffffffffp-129L, 0x1.fffffffffe8p-129L, 1e36L, 1e36L * (1 + 0x1p-63L),
                              1e36L * (1 - 0x1p-63L), 0.125L, 0.375L, 2.5L, 0.5L, 0.05L, 0.0005L, 1.0L, 9.5L,
                              99.995L, 999999.5L, 0.9999999999L, 123456.789L, 1e-5L, 9000.0L};
  std::mt19937_64 random(48);
  for (int i = 0; i < 2000; ++i) {
    // A 40-bit significand and the half of its last place, exactly, and the
    // long doubles either side of that tie.
    const std::uint64_t significand = (random() | (std::uint64_t{1} << 63)) & ~((std::uint64_t{1} << 24) - 1);
    const int exponent = 16383 - 128 + static_cast<int>(random() % 256);
    const std::uint64_t tie = significand | (std::uint64_t{1} << 23);
    for (std::uint64_t s : {tie, tie - 1, tie + 1, significand, significand | ((std::uint64_t{1} << 24) - 1)})
      for (int e : {exponent, 16383 + 126, 16383 - 129, 16383 - 128, 16383 + 127})
        values.push_back(Extended(s, e, (random() & 1) != 0));
  }
  return values;
}

// Random long doubles over the whole exponent range, and over the Real48
// range where most values lie.
std::vector<Real> RandomValues(int count, int exponent_spread) {
  std::mt19937_64 random(21);
  std::vector<Real> values;
  for (int i = 0; i < count; ++i) {
    const std::uint64_t significand = random() | (std::uint64_t{1} << 63);
    const int exponent = 16383 + static_cast<int>(random() % (2 * exponent_spread + 1)) - exponent_spread;
    values.push_back(Extended(significand, exponent, (random() & 1) != 0));
  }
  return values;
}

TEST(FastPaths, StoreReal48ByBitsAsByFrexp) {
  std::vector<Real> values = EdgeValues();
  for (Real v : RandomValues(200000, 16382)) values.push_back(v);
  for (Real v : RandomValues(200000, 140)) values.push_back(v);
  int differing = 0;
  for (Real v : values) {
    if (!SameBits(StoreReal48(v), reference::StoreReal48(v)) ||
        EncodeReal48(v) != EncodeReal48(reference::StoreReal48(v))) {
      if (++differing <= 10) ADD_FAILURE() << "value " << std::hexfloat << v;
    }
  }
  EXPECT_EQ(differing, 0);
}

TEST(FastPaths, FormatRealAsThroughTheFullExpansion) {
  std::vector<Real> values = EdgeValues();
  for (Real v : RandomValues(300, 16382)) values.push_back(v);
  for (Real v : RandomValues(20000, 140)) values.push_back(reference::StoreReal48(v));
  for (Real v : RandomValues(5000, 70)) values.push_back(v);
  // Short decimals as typed, and their stored values.
  std::mt19937_64 random(5);
  for (int i = 0; i < 5000; ++i) {
    const Real typed = static_cast<Real>(random() % 2000001) / std::pow(10.0L, static_cast<int>(random() % 9));
    values.push_back(typed);
    values.push_back(reference::StoreReal48(typed));
  }
  // Exact halves at every number of decimals, and the ends of the range that
  // whole-number arithmetic takes (below 2^64, down to 2^-63).
  for (int j = 1; j <= 70; ++j)
    for (Real m : {1.0L, 3.0L, 5.0L, 2049.0L, 1e6L + 1})
      for (Real sign : {1.0L, -1.0L}) values.push_back(sign * std::ldexp(m, -j));
  for (int e : {-66, -65, -64, -63, -62, 60, 61, 62, 63, 64, 65})
    for (Real m : {1.0L, 1.5L, 1.9999999999999999999L}) values.push_back(std::ldexp(m, e));
  struct Field {
    int width, decimals;
  };
  const Field fields[] = {{0, -1}, {10, -1}, {12, -1}, {16, -1}, {20, -1}, {8, 0},  {9, 1},  {9, 2},
                          {10, 3}, {10, 4},  {12, 6},  {0, 8},   {0, 17},  {0, 19}, {0, 20}, {0, 30}};
  int differing = 0;
  for (Real v : values)
    for (const Field& f : fields) {
      // Long doubles far outside the Real48 range only in the shorter fields.
      if (std::fabs(v) > 1e300L && f.decimals > 8) continue;
      const std::string got = FormatReal(v, f.width, f.decimals), want = reference::FormatReal(v, f.width, f.decimals);
      if (got != want && ++differing <= 10)
        ADD_FAILURE() << std::hexfloat << v << " in " << f.width << "." << f.decimals << ": " << got << " against "
                      << want;
    }
  EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace core
