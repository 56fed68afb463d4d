#include "core/float_text.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

// libstdc++ has the floating-point conversions; Emscripten's libc++ does not.
#if defined(__cpp_lib_to_chars) || (defined(__GLIBCXX__) && _GLIBCXX_RELEASE >= 11)
#define TAVIK_HAS_FLOAT_CHARCONV 1
#else
#define TAVIK_HAS_FLOAT_CHARCONV 0
#endif

namespace core {

long double ToExtended(long double value) {
#if LDBL_MANT_DIG > 64
  if (value == 0 || !std::isfinite(value)) return value;
  int e = 0;
  const long double m = std::frexp(value, &e);                 // [0.5, 1)
  const long double rounded = std::nearbyint(std::ldexp(m, 64));  // ties to even
  return std::ldexp(rounded, e - 64);
#else
  return value;
#endif
}

namespace printf_text {

namespace {

// A text of the value's sign and special values, or empty for a finite
// non-zero value.
template <typename T>
std::string Special(T value) {
  if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
  if (std::isinf(value)) return std::signbit(value) ? "-inf" : "inf";
  if (value == 0) return std::signbit(value) ? "-0" : "0";
  return {};
}

// Digits d1 d2 ... and the decimal exponent of d1 written as to_chars's
// shortest form does: fixed when that is no longer than the exponent form.  A
// whole number in fixed form is written with all its digits, as printf's %.0f
// gives them (whole_digits), not with the shortest digits and zeros.
template <typename WholeDigits>
std::string Compose(bool negative, const std::string& digits, int exponent, WholeDigits whole_digits) {
  std::string scientific(1, digits[0]);
  if (digits.size() > 1) scientific += "." + digits.substr(1);
  scientific += exponent < 0 ? "e-" : "e+";
  const int magnitude = exponent < 0 ? -exponent : exponent;
  if (magnitude < 10) scientific += '0';
  scientific += std::to_string(magnitude);

  std::string fixed;
  const int count = static_cast<int>(digits.size());
  if (exponent >= 0) {
    if (count <= exponent + 1) {
      fixed = whole_digits();
    } else {
      fixed = digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
              digits.substr(static_cast<std::size_t>(exponent + 1));
    }
  } else {
    fixed = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  }
  const std::string& chosen = fixed.size() <= scientific.size() ? fixed : scientific;
  return negative ? "-" + chosen : chosen;
}

// The digits and exponent of printf's "%.*e" text: "-1.2345e+07".
void SplitExponentText(const char* text, bool& negative, std::string& digits, int& exponent) {
  negative = *text == '-';
  if (negative) ++text;
  digits.clear();
  for (; *text != 'e'; ++text)
    if (*text != '.') digits += *text;
  exponent = std::atoi(text + 1);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
}

// The digits one unit in the last place higher: "1299" -> "1300", "999" ->
// "1000" with the exponent one higher.
void NextDigits(std::string& digits, int& exponent) {
  std::size_t i = digits.size();
  while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
  if (i == 0) {
    digits.insert(digits.begin(), '1');
    digits.pop_back();
    ++exponent;
  } else {
    ++digits[i - 1];
  }
}

std::string ExponentText(bool negative, const std::string& digits, int exponent) {
  std::string text = negative ? "-" : "";
  text += digits[0];
  if (digits.size() > 1) text += "." + digits.substr(1);
  return text + "e" + std::to_string(exponent);
}

template <typename T, typename Format, typename Read>
std::string Shortest(T value, int max_digits, Format format, Read read) {
  auto whole_digits = [value, format] {
    char text[5000];
    format(text, sizeof text, -1, std::fabs(value));
    return std::string(text);
  };
  if (std::string special = Special(value); !special.empty()) return special;
  char buffer[64];
  for (int precision = 1; precision <= max_digits; ++precision) {
    format(buffer, sizeof buffer, precision - 1, value);
    bool negative = false;
    std::string digits;
    int exponent = 0;
    SplitExponentText(buffer, negative, digits, exponent);
    const T back = read(buffer);
    if (back == value || precision == max_digits) return Compose(negative, digits, exponent, whole_digits);
    // Just below a power of two the values are twice as dense as above it: the
    // nearest digits may fall outside the narrower half below while the next
    // ones up still read back.
    if (std::fabs(back) < std::fabs(value)) {
      digits.resize(static_cast<std::size_t>(precision), '0');
      NextDigits(digits, exponent);
      if (read(ExponentText(negative, digits, exponent).c_str()) == value) {
        while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
        return Compose(negative, digits, exponent, whole_digits);
      }
    }
  }
  return {};
}

}  // namespace

std::string ShortestText(double value) {
  return Shortest(
      value, 17,
      [](char* buffer, std::size_t size, int precision, double v) {
        // precision -1: the whole number in fixed form.
        if (precision < 0) std::snprintf(buffer, size, "%.0f", v);
        else std::snprintf(buffer, size, "%.*e", precision, v);
      },
      [](const char* text) { return std::strtod(text, nullptr); });
}

std::string ShortestText(long double value) {
  // 21 significant digits tell every 64-bit significand apart.
  return Shortest(
      value, 21,
      [](char* buffer, std::size_t size, int precision, long double v) {
        if (precision < 0) std::snprintf(buffer, size, "%.0Lf", v);
        else std::snprintf(buffer, size, "%.*Le", precision, v);
      },
      [](const char* text) { return ToExtended(std::strtold(text, nullptr)); });
}

std::string GeneralText(long double value, int precision) {
  if (std::string special = Special(value); !special.empty()) return special;
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "%.*Lg", precision, value);
  return buffer;
}

std::string GeneralText(double value, int precision) {
  if (std::string special = Special(value); !special.empty()) return special;
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
  return buffer;
}

std::string ScientificText(double value, int precision) {
  if (!std::isfinite(value)) return Special(value);
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, "%.*e", precision, value);
  return buffer;
}

double ReadDouble(std::string_view text) { return std::strtod(std::string(text).c_str(), nullptr); }

long double ReadLongDouble(std::string_view text) {
  return ToExtended(std::strtold(std::string(text).c_str(), nullptr));
}

}  // namespace printf_text

#if TAVIK_HAS_FLOAT_CHARCONV

namespace {
template <typename... Args>
std::string Chars(Args... args) {
  char buffer[128];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, args...);
  return std::string(buffer, written.ptr);
}
template <typename T>
T Read(std::string_view text) {
  T value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}
}  // namespace

std::string ShortestText(double value) { return Chars(value); }
char* ShortestChars(double value, char* out) { return std::to_chars(out, out + 32, value).ptr; }
std::string ShortestText(long double value) { return Chars(value); }
std::string GeneralText(long double value, int precision) {
  return Chars(value, std::chars_format::general, precision);
}
std::string GeneralText(double value, int precision) { return Chars(value, std::chars_format::general, precision); }
std::string ScientificText(double value, int precision) {
  char buffer[512];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, precision);
  return std::string(buffer, written.ptr);
}
double ReadDouble(std::string_view text) { return Read<double>(text); }
#if defined(_WIN32)
// mingw's C++ library reads a long double only to double precision; its C
// library's strtold rounds correctly, as the web build's does.
long double ReadLongDouble(std::string_view text) { return printf_text::ReadLongDouble(text); }
#else
long double ReadLongDouble(std::string_view text) { return Read<long double>(text); }
#endif

#else

std::string ShortestText(double value) { return printf_text::ShortestText(value); }
char* ShortestChars(double value, char* out) {
  const std::string text = printf_text::ShortestText(value);
  return std::copy(text.begin(), text.end(), out);
}
std::string ShortestText(long double value) { return printf_text::ShortestText(value); }
std::string GeneralText(long double value, int precision) { return printf_text::GeneralText(value, precision); }
std::string GeneralText(double value, int precision) { return printf_text::GeneralText(value, precision); }
std::string ScientificText(double value, int precision) { return printf_text::ScientificText(value, precision); }
double ReadDouble(std::string_view text) { return printf_text::ReadDouble(text); }
long double ReadLongDouble(std::string_view text) { return printf_text::ReadLongDouble(text); }

#endif

}  // namespace core
