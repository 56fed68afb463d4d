// Writing numbers the way every report and field of the program writes them.
#pragma once

#include <string>

#include "core/real48.h"

namespace core {

// Writes value in a field of the given width.
//  decimals >= 0: fixed notation with that many decimals, rounded half up on
//    the decimal digits of the exact value, "0" before the point below 1, "-"
//    for every negative value (also one whose digits round to zero: "-0.000"),
//    right-aligned with blanks.  Magnitudes of 1e36 or more are written in
//    exponent notation with 17 digits after the point instead.
//  decimals < 0 (no decimals given): exponent notation -- a blank or "-", one
//    digit, a point, width - 9 digits (at least one), "E", the exponent's sign
//    and four exponent digits: width 10 gives " 1.2E+0006".
// The text is never shorter than width; it is longer when the value needs it.
// A value that is not finite is written as the Real48 it would be stored as.
// Exponents beyond four digits (long doubles only) are written in full.
// Widths and decimals above 4096 are taken as 4096.
std::string FormatReal(Real value, int width, int decimals = -1);

// A value the user gave, in a report line whose fixed format is width with
// decimals: as FormatReal writes it, unless that would show no digit but
// zeros for a value that is not zero ("     0.000" for 1e-5); then in
// exponent notation of the same width (" 1.0E-0005"), so that no report
// states a typed value as zero.  decimals < 0 is the exponent form itself.
std::string FormatInput(Real value, int width, int decimals);

// A whole number right-aligned in width.
std::string FormatInteger(long long value, int width = 0);

// Round to an integer, an exact half to the even neighbour (tables, plots).
// Results beyond the range of long long are clamped to it; NaN gives 0.
long long RoundHalfEven(Real value);
// Trunc / Int: toward zero.  TruncToInteger clamps like RoundHalfEven;
// IntPart keeps infinities and NaN as they are.
long long TruncToInteger(Real value);
Real IntPart(Real value);

}  // namespace core
