// Reading numbers typed into fields or found in catalogue columns.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/real48.h"

namespace core {

// A real as the fields and catalogues read it: blanks before the number are
// skipped; then an optional sign, digits with an optional decimal point (at
// least one digit in all), and an optional exponent (E or e, an optional sign
// and at least one digit).  The text must end right there: anything left over,
// a trailing blank included, and an empty text make it "not a number".  A
// number beyond the Real48 range (one that would round above kReal48Max) is
// not a number either; one below kReal48Min reads as 0.  Blanks are spaces.
// The decimal text is converted exactly to the nearest long double, whatever
// the locale; storing it as Real48 is the caller's step.
std::optional<Real> ParseReal(std::string_view text);
// The program's rule: a text that is not a number reads as 0.
Real ReadReal(std::string_view text);

// An integer (16-bit signed): blanks before it skipped, an optional sign, then
// decimal digits or "$" and hexadecimal digits; nothing may follow.  Values
// outside -32768..32767 are not a number.
std::optional<std::int16_t> ParseInteger(std::string_view text);
std::int16_t ReadInteger(std::string_view text);

// What a form field reads from a typed line: the number, or nothing -- a text
// that is not a number, or a number too large to store -- which the field
// asks again.  Blanks before and after the number are dropped, and a decimal
// comma reads as the point ("0,3" is 0.3), as do the letters the point key
// gives in the Russian layout ("0ю2" is 0.2).  Everything else reads as
// ParseReal and ParseInteger read it.
std::optional<Real> ReadFieldReal(std::string_view text);
std::optional<std::int16_t> ReadFieldInteger(std::string_view text);

// What a form field accepts, in its entry unit, and what an empty entry takes.
// The fields and the batch documents check their values against the same
// ranges.
struct FieldRange {
  Real min = 0;
  Real max = 0;
  Real default_value = 0;
  bool above_min = false;  // min itself is refused: a figure the calculation divides by
};
struct IntegerRange {
  int min = 0;
  int max = 0;
  int default_value = 0;
};

// True when a value, already stored as a Real48, lies in the range; the
// bounds are compared as stored reals too, so that a bound typed as the
// form's own limit (0.01 in 0.01 .. 1000) is accepted.
bool InFieldRange(Real stored_value, const FieldRange& range);

}  // namespace core
