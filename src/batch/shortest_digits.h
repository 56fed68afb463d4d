// The shortest decimal digits of a stored real, for the batch output.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/real48.h"

namespace batch {

// The fewest significant digits (1 to 21, in to_chars' general format at that
// precision) that read back, in extended precision, as the same stored real.
// `stored` is a value StoreReal48 gives.
std::string ShortestDigits(core::Real stored);

// Those digits and the double they read as, without a string made.
struct StoredDigits {
  char text[64];
  std::size_t size = 0;
  int precision = 0;        // the significant digits asked for
  double value = 0;         // the double the text reads as
  bool reads_back = false;  // that double stored as a Real48 is the stored real
  // The text's significant digits without trailing zeros and the decimal
  // exponent of the first; count 0 when they are not kept.
  char digits[24];
  int count = 0;
  int exponent = 0;
  bool negative = false;
  std::string_view Text() const { return {text, size}; }
};
StoredDigits ShortestDigitsOf(core::Real stored);

// The two ways ShortestDigitsOf takes, exposed for the tests that hold one
// against the other.  The exact way, from the stored real's significand and
// exponent in integer arithmetic: false (out untouched) for values it does
// not take -- 0, and magnitudes outside about 10^-12 to 10^15.
bool ExactShortestDigits(core::Real stored, StoredDigits& out);
// The search through the precisions, formatting and reading back; for any
// stored real.
StoredDigits SearchedShortestDigits(core::Real stored);

// The shortest text that reads back as digits.value when it is stored as
// the stored real (as std::to_chars writes that double: 9000, 1e-05), else
// the digits' own text; written at out, which has room for 64 characters.
// Returns the end.
char* WriteNumberText(const StoredDigits& digits, char* out);

// WriteNumberText of the shortest digits of value as it is stored.
char* WriteShortestNumberText(core::Real value, char* out);

}  // namespace batch
