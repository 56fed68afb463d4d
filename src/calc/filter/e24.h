// The E24 series of preferred values (±5 % parts).
#pragma once

#include "core/real48.h"

namespace calc::filter {

// The E24 value nearest to value (> 0) on a logarithmic scale, in the same
// unit; 0 for a value that is not above 0 or not finite.
core::Real NearestE24(core::Real value);

}  // namespace calc::filter
