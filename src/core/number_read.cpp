#include "core/number_read.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <string>

#include "core/float_text.h"

namespace core {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::size_t SkipBlanks(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  return i;
}

// True when text is exactly: optional sign, digits with an optional point (at
// least one digit), optional exponent of E or e, optional sign and digits.
bool IsRealSyntax(std::string_view text) {
  std::size_t i = 0, n = text.size();
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < n && IsDigit(text[i])) ++i, ++digits;
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && IsDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exponent_digits = 0;
    while (i < n && IsDigit(text[i])) ++i, ++exponent_digits;
    if (exponent_digits == 0) return false;
  }
  return i == n;
}

// Decimal point "." whatever locale the process has chosen for the terminal.
locale_t CLocale() {
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c_locale;
}

// Halfway between kReal48Max and 2^127: from here on a value rounds above the range.
constexpr Real kOverflowEdge = 0x1.ffffffffffp+126L;

}  // namespace

std::optional<Real> ParseReal(std::string_view text) {
  std::string_view number = text.substr(SkipBlanks(text));
  if (!IsRealSyntax(number)) return std::nullopt;
  std::string copy(number);
  locale_t c_locale = CLocale();
  // strtold rounds the decimal text correctly to the nearest long double.
  Real value = c_locale ? strtold_l(copy.c_str(), nullptr, c_locale) : std::strtold(copy.c_str(), nullptr);
  value = ToExtended(value);  // the same extended real where long double is wider
  if (!(std::fabs(value) < kOverflowEdge)) return std::nullopt;
  if (StoreReal48(value) == 0) return 0.0L;  // below the smallest Real48, or zero
  return value;
}

Real ReadReal(std::string_view text) { return ParseReal(text).value_or(0.0L); }

namespace {

// The digits of an integer text and its sign, or nothing when the text is not
// one; the magnitude stops growing once it is out of range.
struct IntegerText {
  bool negative = false;
  long magnitude = 0;
};

std::optional<IntegerText> ScanInteger(std::string_view text) {
  std::size_t i = SkipBlanks(text), n = text.size();
  IntegerText scanned;
  if (i < n && (text[i] == '+' || text[i] == '-')) scanned.negative = text[i++] == '-';
  int base = 10;
  if (i < n && text[i] == '$') {
    base = 16;
    ++i;
  }
  if (i == n) return std::nullopt;
  for (; i < n; ++i) {
    int digit = base == 16 ? HexValue(text[i]) : (IsDigit(text[i]) ? text[i] - '0' : -1);
    if (digit < 0) return std::nullopt;
    scanned.magnitude = scanned.magnitude * base + digit;
    if (scanned.magnitude > 32768) scanned.magnitude = 32769;  // out of range already; stay small
  }
  return scanned;
}

}  // namespace

std::optional<std::int16_t> ParseInteger(std::string_view text) {
  std::optional<IntegerText> scanned = ScanInteger(text);
  if (!scanned) return std::nullopt;
  long value = scanned->negative ? -scanned->magnitude : scanned->magnitude;
  if (value < -32768 || value > 32767) return std::nullopt;
  return static_cast<std::int16_t>(value);
}

std::int16_t ReadInteger(std::string_view text) { return ParseInteger(text).value_or(std::int16_t{0}); }

namespace {

// A typed line as a number text: the blanks around it dropped, and a decimal
// comma -- or the Russian layout's letters on the point key, "ю" and "Ю"
// (CP866 0xEE, 0x9E) -- read as the decimal point.
std::string TypedNumberText(std::string_view line) {
  const std::size_t first = SkipBlanks(line);
  std::size_t end = line.size();
  while (end > first && line[end - 1] == ' ') --end;
  std::string text(line.substr(first, end - first));
  for (char& c : text)
    if (c == ',' || c == '\xEE' || c == '\x9E') c = '.';
  return text;
}

}  // namespace

std::optional<Real> ReadFieldReal(std::string_view text) { return ParseReal(TypedNumberText(text)); }

std::optional<std::int16_t> ReadFieldInteger(std::string_view text) { return ParseInteger(TypedNumberText(text)); }

bool InFieldRange(Real stored_value, const FieldRange& range) {
  const Real lo = StoreReal48(range.min), hi = StoreReal48(range.max);
  const bool above_lo = range.above_min ? lo < stored_value : lo <= stored_value;
  return above_lo && stored_value <= hi;
}

}  // namespace core
