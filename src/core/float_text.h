// Decimal text of binary floating-point numbers and back, as std::to_chars and
// std::from_chars give it: the shortest text that reads back as the same value
// (fixed or exponent form, whichever is shorter), a given number of
// significant digits, and reading a whole decimal text.
//
// Where the C++ library has floating-point to_chars and from_chars they are
// used; elsewhere (WebAssembly) the same texts come from the C library's
// printf and strtod, which round correctly (printf_* below, exposed so that
// tests compare both ways).
#pragma once

#include <string>
#include <string_view>

namespace core {

// The shortest text that reads back as the same double: 9000, 0.001, 1e-05.
std::string ShortestText(double value);
// The same for a long double.
std::string ShortestText(long double value);
// ShortestText(value) written at out, which has room for 32 characters; the
// end of what was written.
char* ShortestChars(double value, char* out);
// value with `precision` significant digits, trailing zeros dropped, as
// printf's %.*Lg writes it.
std::string GeneralText(long double value, int precision);
std::string GeneralText(double value, int precision);
// value in exponent form with `precision` digits after the point, as
// printf's %.*e writes it: 1.2500e+03.
std::string ScientificText(double value, int precision);
// A whole decimal text (as the functions above write it), correctly rounded;
// 0 when it is not a number.
double ReadDouble(std::string_view text);
long double ReadLongDouble(std::string_view text);

// The value rounded to the precision of the program's extended reals, 64
// significant bits: itself where long double is that type (x87), the nearest
// such value where long double is wider (IEEE quad on WebAssembly).
long double ToExtended(long double value);

namespace printf_text {
std::string ShortestText(double value);
std::string ShortestText(long double value);
std::string GeneralText(long double value, int precision);
std::string GeneralText(double value, int precision);
std::string ScientificText(double value, int precision);
double ReadDouble(std::string_view text);
long double ReadLongDouble(std::string_view text);
}  // namespace printf_text

}  // namespace core
