// The shortest decimal digits of a stored real, for the batch output.
#pragma once

#include <string>

#include "core/real48.h"

namespace batch {

// The fewest significant digits (1 to 21, in to_chars' general format at that
// precision) that read back, in extended precision, as the same stored real.
// `stored` is a value StoreReal48 gives.
std::string ShortestDigits(core::Real stored);

}  // namespace batch
