// Real48: the 6-byte real in which the program stores every quantity.
//
// Arithmetic runs in long double (x87 extended); each value is rounded to Real48
// precision -- a 40-bit significand, round to nearest, ties to even -- at the
// moment it is stored.  Models call StoreReal48 visibly at every stored step.
#pragma once

#include <array>
#include <cfloat>
#include <cstdint>
#include <cstring>

#if LDBL_MANT_DIG > 64
#include "core/extended_real.h"  // where long double is wider (WebAssembly)
#endif

namespace core {

#if LDBL_MANT_DIG > 64
using Real = ExtendedReal;
#else
using Real = long double;
#endif

// Largest magnitude a Real48 holds: (2 - 2^-39) * 2^126, about 1.7e38.
inline constexpr Real kReal48Max = 0x1.fffffffffep+126L;
// Smallest non-zero magnitude: 2^-128, about 2.9e-39.
inline constexpr Real kReal48Min = 0x1p-128L;

// The value as a Real48 holds it.  Out of range, the result is defined:
// a magnitude that rounds above kReal48Max saturates to +-kReal48Max, one that
// rounds below kReal48Min becomes 0 (a Real48 has no denormals), and NaN
// becomes 0.  Zero of either sign gives +0.
#if LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384
// Every stored step of a model rounds, so on the x87 format a value well
// inside the range is rounded here, in place -- its 64-bit significand to 40
// bits, to nearest, ties to even -- and any other by StoreReal48Outside.
Real StoreReal48Outside(Real value);
// A 64-bit significand with its leading 1 rounded to its top 40 bits, in
// place, to nearest, ties to even; true when that carried past its top (the
// significand is then 2^63 and the exponent one more).
inline bool RoundSignificandTo40Bits(std::uint64_t& significand) {
  const std::uint64_t rest = significand & 0xFFFFFF, half = 0x800000;
  significand &= ~std::uint64_t{0xFFFFFF};
  if (rest < half || (rest == half && (significand & 0x1000000) == 0)) return false;
  significand += 0x1000000;
  if (significand != 0) return false;
  significand = std::uint64_t{1} << 63;
  return true;
}
inline Real StoreReal48(Real value) {
  unsigned char bytes[sizeof(Real)];
  std::memcpy(bytes, &value, sizeof value);
  std::uint64_t significand = 0;
  std::uint16_t top = 0;
  std::memcpy(&significand, bytes, sizeof significand);
  std::memcpy(&top, bytes + 8, sizeof top);
  // Biased by 129 the exponent lies in 1 .. 254, so that rounding up keeps
  // it in range; the leading 1 is there.
  const int biased = (top & 0x7FFF) - 16383 + 129;
  if (biased < 1 || biased > 254 || (significand >> 63) == 0) return StoreReal48Outside(value);
  if (RoundSignificandTo40Bits(significand)) ++top;
  std::memcpy(bytes, &significand, sizeof significand);
  std::memcpy(bytes + 8, &top, sizeof top);
  std::memcpy(&value, bytes, sizeof value);
  return value;
}
#else
Real StoreReal48(Real value);
#endif

// The value as StoreReal48 stores it, taken apart: the sign, the exponent
// biased by 129 (0 for the value 0) and the 40-bit significand with its
// leading 1 (2^39 <= significand < 2^40), the value being
// significand * 2^(exponent - 129 - 39).
struct Real48Parts {
  bool negative = false;
  int exponent = 0;
  std::uint64_t significand = 0;
};
Real48Parts PartsOfReal48(Real value);

// Byte layout: byte 0 the exponent biased by 129 (0 means the value 0);
// bytes 1-5 the significand without its leading 1, least significant byte
// first; the sign in bit 7 of byte 5.  Encoding rounds as StoreReal48 does.
std::array<std::uint8_t, 6> EncodeReal48(Real value);
Real DecodeReal48(const std::array<std::uint8_t, 6>& bytes);

}  // namespace core
