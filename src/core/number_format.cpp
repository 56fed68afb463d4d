#include "core/number_format.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace core {
namespace {

// Text printed into a stack buffer, or onto the heap when it is longer (only
// very long fields and long doubles far outside the Real48 range need that).
class Printed {
 public:
  Printed(const char* format, int precision, long double value) {
    int n = std::snprintf(stack_, sizeof stack_, format, precision, value);
    if (n < 0) n = 0;
    if (static_cast<std::size_t>(n) < sizeof stack_) {
      text_ = std::string_view(stack_, static_cast<std::size_t>(n));
    } else {
      heap_.resize(static_cast<std::size_t>(n) + 1);
      std::snprintf(heap_.data(), heap_.size(), format, precision, value);
      text_ = std::string_view(heap_.data(), static_cast<std::size_t>(n));
    }
  }
  std::string_view Text() const { return text_; }

 private:
  char stack_[512];
  std::string heap_;
  std::string_view text_;
};

// Adds one to a string of decimal digits; true when it carries out of the first.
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

// An upper bound of floor(log10 x) for 0 < x < 2^e, over the exponents of long double.
int Log10UpperBound(int e) { return e * 30103 / 100000 + 1; }

// The number of fraction digits of the exact decimal expansion of a finite,
// non-zero magnitude = m * 2^e (m in [0.5, 1)): one per fraction bit up to its
// lowest bit that is set.  With at least this precision printf does not round.
int FractionDigits(Real magnitude, int e) {
  const auto significand = static_cast<std::uint64_t>(std::ldexp(std::frexp(magnitude, &e), 64));
  const int lowest = significand == 0 ? 0 : std::countr_zero(significand);
  return std::max(0, 64 - lowest - e);
}

#if defined(__SIZEOF_INT128__)
// Fixed notation by whole-number arithmetic, where it holds the exact value:
// magnitude = significand * 2^-shift below 2^64 and at most 19 decimals, so
// that magnitude * 10^decimals = significand * 10^decimals * 2^-shift, whose
// whole part and the half that rounds it up are read off 128 bits.  False
// elsewhere.
bool WholeNumberFixedDigits(Real magnitude, int e, int decimals, std::string& digits, std::size_t& integer_digits) {
  const int shift = 64 - e;
  if (decimals > 19 || shift < 1 || shift > 127) return false;
  const auto significand = static_cast<std::uint64_t>(std::ldexp(std::frexp(magnitude, &e), 64));
  unsigned __int128 scaled = significand;
  for (int i = 0; i < decimals; ++i) scaled *= 10;
  unsigned __int128 whole = scaled >> shift;
  const unsigned __int128 rest = scaled & ((static_cast<unsigned __int128>(1) << shift) - 1);
  if (rest >= static_cast<unsigned __int128>(1) << (shift - 1)) ++whole;  // half up
  char text[48];
  char* end = text + sizeof text;
  char* p = end;
  if (whole <= UINT64_MAX) {
    // The digits of a whole part within 64 bits without 128-bit division.
    auto small = static_cast<std::uint64_t>(whole);
    do {
      *--p = static_cast<char>('0' + static_cast<int>(small % 10));
      small /= 10;
    } while (small != 0);
  } else {
    do {
      *--p = static_cast<char>('0' + static_cast<int>(whole % 10));
      whole /= 10;
    } while (whole != 0);
  }
  while (end - p < decimals + 1) *--p = '0';
  digits.assign(p, end);
  integer_digits = digits.size() - static_cast<std::size_t>(decimals);
  return true;
}
#endif

// Fixed notation of a finite magnitude: the integer digits and `decimals`
// decimals, rounded half up on the exact value.
std::string FixedDigits(Real magnitude, int decimals, std::size_t& integer_digits) {
  int e = 0;
  if (magnitude != 0) std::frexp(magnitude, &e);
  // Below 2^e <= 0.5 * 10^-decimals every digit is 0 and nothing rounds up.
  if (magnitude == 0 || static_cast<long>(e) * 100 < -200 - 333L * decimals) {
    integer_digits = 1;
    return std::string(static_cast<std::size_t>(decimals) + 1, '0');
  }
#if defined(__SIZEOF_INT128__)
  if (std::string digits; WholeNumberFixedDigits(magnitude, e, decimals, digits, integer_digits)) return digits;
#endif
  const int precision = std::max(decimals + 1, FractionDigits(magnitude, e));
  const Printed printed("%.*Lf", precision, magnitude);
  const std::string_view text = printed.Text();
  const std::size_t point = text.find('.');
  std::string digits;
  digits.reserve(point + static_cast<std::size_t>(decimals) + 1);
  digits.append(text.substr(0, point));
  digits.append(text.substr(point + 1, static_cast<std::size_t>(decimals)));
  integer_digits = point;
  if (text[point + 1 + static_cast<std::size_t>(decimals)] >= '5' && IncrementDigits(digits)) {
    digits.insert(digits.begin(), '1');
    ++integer_digits;
  }
  return digits;
}

// Exponent notation of a finite magnitude: `mantissa_digits` + 1 significant
// digits rounded half up on the exact value, and the decimal exponent.
std::string ExponentDigits(Real magnitude, int mantissa_digits, long& exponent) {
  std::size_t wanted = static_cast<std::size_t>(mantissa_digits) + 1;
  exponent = 0;
  if (magnitude == 0) return std::string(wanted, '0');
  int e = 0;
  std::frexp(magnitude, &e);
  // Significant digits of the exact value: the floor(log10 x) + 1 digits before
  // the point and, below 1, the fraction digits of its bits.
  const int precision = std::max(mantissa_digits + 1, Log10UpperBound(e) + 1 + FractionDigits(magnitude, e));
  const Printed printed("%.*Le", precision, magnitude);
  const std::string_view text = printed.Text();
  const std::size_t e_pos = text.find('e');
  std::string digits;
  digits.reserve(wanted + 1);
  digits += text[0];
  digits.append(text.substr(2, wanted));  // the digits after the point up to the one that rounds
  long value = 0;
  std::from_chars(text.data() + e_pos + 1 + (text[e_pos + 1] == '+'), text.data() + text.size(), value);
  exponent = value;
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
  std::string out;
  out.reserve(digits.size() + 8);
  out += negative ? '-' : ' ';
  out += digits[0];
  out += '.';
  out.append(digits, 1, std::string::npos);
  char tail[32];
  std::snprintf(tail, sizeof tail, "E%c%04ld", exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
  out += tail;
  return out;
}

// Magnitudes of 10^36 or more: 1e36L is the long double nearest 10^36, so only
// that one value needs a look at its exact digits.
bool AtLeastTenTo36(Real magnitude) {
  if (magnitude != 1e36L) return magnitude > 1e36L;
  return Printed("%.*Lf", 0, magnitude).Text().size() > 36;
}

// Longer fields than any screen or report has; keeps the arithmetic in range.
constexpr int kMaxDigits = 4096;

std::string PadLeft(std::string text, int width) {
  if (width > 0 && text.size() < static_cast<std::size_t>(width))
    text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
  return text;
}

}  // namespace

std::string FormatReal(Real value, int width, int decimals) {
  decimals = std::min(decimals, kMaxDigits);
  width = std::min(width, kMaxDigits);
  if (!std::isfinite(value)) value = StoreReal48(value);
  bool negative = value < 0;  // negative zero is written as zero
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

std::string FormatInteger(long long value, int width) { return PadLeft(std::to_string(value), width); }

namespace {

// A whole long double clamped to the range of long long; NaN gives 0.
long long ClampToInteger(Real whole) {
  if (std::isnan(whole)) return 0;
  if (whole >= 0x1p63L) return LLONG_MAX;
  if (whole <= -0x1p63L) return LLONG_MIN;
  return static_cast<long long>(whole);
}

}  // namespace

long long RoundHalfEven(Real value) {
  if (!std::isfinite(value)) return ClampToInteger(value);
  Real whole = std::trunc(value);
  Real rest = std::fabs(value - whole);  // exact
  // From 2^63 on no value has a fraction and the whole part is clamped, so
  // whether it is odd matters only below, where it is a long long's lowest
  // bit (cheaper than fmod).
  const bool odd = std::fabs(whole) < 0x1p63L && (static_cast<long long>(whole) & 1) != 0;
  if (rest > 0.5L || (rest == 0.5L && odd)) whole += value < 0 ? -1 : 1;
  return ClampToInteger(whole);
}

long long TruncToInteger(Real value) { return ClampToInteger(std::trunc(value)); }

Real IntPart(Real value) { return std::trunc(value); }

std::string FormatInput(Real value, int width, int decimals) {
  std::string text = FormatReal(value, width, decimals);
  if (decimals < 0 || value == 0 || !std::isfinite(value)) return text;
  if (text.find_first_of("123456789") != std::string::npos) return text;
  return FormatReal(value, width);
}

}  // namespace core
