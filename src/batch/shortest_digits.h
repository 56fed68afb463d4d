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
  double value = 0;
  std::string_view Text() const { return {text, size}; }
};
StoredDigits ShortestDigitsOf(core::Real stored);

}  // namespace batch
