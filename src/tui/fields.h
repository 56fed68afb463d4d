// Field editors of the input forms: each blanks its field, reads one typed
// line, checks it and writes the accepted value back in a fixed format.
// Positions are relative to the current window; the colours are the caller's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/number_read.h"
#include "core/real48.h"

namespace tui {

// Text field: empty input takes the default; anything else is kept unchanged.
std::string EditText(int x, int y, std::string_view default_value);
// A text field's text shown again at x, y as the field shows it: what fits on
// its row of the window.
void ShowFieldText(int x, int y, std::string_view text);

// Real field: empty input takes the default (without a range check); a value
// outside min..max is asked again silently; text that is not a number reads as 0.
core::Real EditReal(int x, int y, core::Real min, core::Real max, core::Real default_value);

// The same for a field that takes only values above a bound (a resistance or a
// frequency that the calculation divides by): above < value <= max.
core::Real EditRealAbove(int x, int y, core::Real above, core::Real max, core::Real default_value);

// Integer field (16-bit), with the integer reading rule ("$" hexadecimal).
std::int16_t EditInteger(int x, int y, int min, int max, int default_value);

// The same fields from a form's range table (EditRealAbove when the range
// refuses its lower bound).
core::Real EditReal(int x, int y, const core::FieldRange& range);
std::int16_t EditInteger(int x, int y, const core::IntegerRange& range);

}  // namespace tui
