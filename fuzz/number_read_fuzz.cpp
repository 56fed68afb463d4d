// Number reading on any text: what a field or a catalogue column may hold.
//  - A text is a real exactly when it has the form the fields take (blanks,
//    sign, digits with a point, exponent) and its value is within the stored
//    range; the value is then finite and, stored, within range.
//  - Every stored value written in exponent form with 17 digits reads back as
//    the same stored value; written with decimals, it reads back within half
//    a unit of its last decimal.
//  - An integer is read exactly when it is blanks, a sign, decimal digits or
//    "$" and hexadecimal digits, in -32768..32767, and has that value.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "core/number_format.h"
#include "core/number_read.h"
#include "core/real48.h"
#include "fuzz_check.h"

namespace {

using core::Real;

bool Digit(char c) { return c >= '0' && c <= '9'; }

// The field's form of a real, written out once more from its description.
bool LooksLikeReal(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < s.size() && Digit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && Digit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t e = 0;
    while (i < s.size() && Digit(s[i])) ++i, ++e;
    if (e == 0) return false;
  }
  return i == s.size();
}

std::optional<long> ReferenceInteger(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  int base = 10;
  if (i < s.size() && s[i] == '$') base = 16, ++i;
  if (i == s.size()) return std::nullopt;
  long value = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    int d = Digit(c) ? c - '0' : -1;
    if (base == 16 && d < 0) d = (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    if (d < 0) return std::nullopt;
    value = value * base + d;
    if (value > 100000) value = 100000;
  }
  value = negative ? -value : value;
  if (value < -32768 || value > 32767) return std::nullopt;
  return value;
}

void CheckRoundTrip(Real stored) {
  const std::string exponent = core::FormatReal(stored, 26);
  const auto back = core::ParseReal(exponent);
  FUZZ_CHECK(back.has_value(), "\"%s\" does not read back", exponent.c_str());
  FUZZ_CHECK(core::StoreReal48(*back) == stored, "\"%s\" reads back as %.20Lg, not %.20Lg", exponent.c_str(),
             core::StoreReal48(*back), stored);
  if (std::fabs(stored) < 1e30L) {
    const std::string fixed = core::FormatReal(stored, 10, 3);
    FUZZ_CHECK(fixed.size() >= 10, "\"%s\" is narrower than its width", fixed.c_str());
    const auto f = core::ParseReal(fixed);
    FUZZ_CHECK(f.has_value(), "\"%s\" does not read back", fixed.c_str());
    FUZZ_CHECK(std::fabs(*f - stored) <= 0.0005L * (1 + 1e-9L) + std::fabs(stored) * 1e-17L,
               "\"%s\" is %.20Lg, written from %.20Lg", fixed.c_str(), *f, stored);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const std::optional<Real> real = core::ParseReal(text);
  if (real) {
    FUZZ_CHECK(LooksLikeReal(text), "\"%.*s\" read as a real", static_cast<int>(size), text.data());
    FUZZ_CHECK(std::isfinite(*real), "a value that is not finite");
    const Real stored = core::StoreReal48(*real);
    FUZZ_CHECK(std::fabs(stored) <= core::kReal48Max, "stored beyond the range");
    FUZZ_CHECK(*real == 0 || stored != 0, "a value that stores as 0 was not read as 0");
    CheckRoundTrip(stored);
  } else if (LooksLikeReal(text)) {
    // Refused for its size only: a value beyond the stored range.
    const std::string copy(text);
    const Real value = std::strtold(copy.c_str(), nullptr);
    FUZZ_CHECK(!(std::fabs(value) < core::kReal48Max), "\"%s\" refused, its value %.20Lg in range", copy.c_str(),
               value);
  }
  FUZZ_CHECK(core::ReadReal(text) == real.value_or(0), "ReadReal differs from ParseReal");

  const auto integer = core::ParseInteger(text);
  const auto expected = ReferenceInteger(text);
  FUZZ_CHECK(integer.has_value() == expected.has_value(), "\"%.*s\": integer %s", static_cast<int>(size),
             text.data(), integer ? "read" : "refused");
  if (integer) FUZZ_CHECK(*integer == *expected, "integer %d, expected %ld", *integer, *expected);

  // Any width and number of decimals the input asks for: never shorter than
  // the width, never longer than the longest form allows.
  if (size >= 3) {
    const int width = data[0] % 64, decimals = static_cast<int>(data[1] % 40) - 2;
    double bits = 0;  // any double, infinities and NaN among them
    std::memcpy(&bits, data + 2, std::min<std::size_t>(size - 2, sizeof bits));
    const Real value = bits;
    const std::string written = core::FormatReal(value, width, decimals);
    FUZZ_CHECK(static_cast<int>(written.size()) >= width, "\"%s\" narrower than %d", written.c_str(), width);
    FUZZ_CHECK(written.size() < 200, "\"%s\" is %zu characters", written.c_str(), written.size());
    FUZZ_CHECK(written.find_first_not_of(" -+.0123456789E") == std::string::npos, "\"%s\" holds other characters",
               written.c_str());
  }
  return 0;
}
