#include "core/real48.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace core {
namespace {

// A value rounded to the 6-byte real: sign, biased exponent (0 for zero) and
// the 39 fraction bits below the hidden leading 1.
struct Rounded {
  bool negative = false;
  int exponent = 0;
  std::uint64_t fraction = 0;
};

constexpr int kBias = 129;
constexpr int kFractionBits = 39;
constexpr std::uint64_t kHiddenBit = std::uint64_t{1} << kFractionBits;
constexpr std::uint64_t kFractionMask = kHiddenBit - 1;

Rounded MaxParts(bool negative) { return {negative, 255, kFractionMask}; }

#if LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384
// The x87 extended format: a 64-bit significand with its leading 1 in sight,
// a 15-bit exponent biased by 16383 and the sign, in the first ten bytes.
constexpr int kExtendedBias = 16383;
constexpr int kDroppedBits = 64 - (kFractionBits + 1);  // below the 40-bit significand

Rounded RoundToParts(Real value) {
  unsigned char bytes[sizeof(Real)] = {};
  std::memcpy(bytes, &value, sizeof value);
  std::uint64_t significand = 0;
  std::memcpy(&significand, bytes, sizeof significand);
  std::uint16_t top = 0;
  std::memcpy(&top, bytes + 8, sizeof top);
  const bool negative = (top & 0x8000) != 0;
  const int exponent = top & 0x7FFF;
  if (exponent == 0x7FFF) {
    if ((significand << 1) != 0) return {};  // NaN
    return MaxParts(negative);               // infinity
  }
  // Zero and the denormals lie far below the smallest Real48; a significand
  // without its leading 1 is no value arithmetic makes.
  if (exponent == 0 || (significand >> 63) == 0) return {};
  long biased = static_cast<long>(exponent) - kExtendedBias + kBias;
  if (RoundSignificandTo40Bits(significand)) ++biased;
  const std::uint64_t rounded = significand >> kDroppedBits;
  if (biased > 255) return MaxParts(negative);
  if (biased < 1) return {};
  return {negative, static_cast<int>(biased), rounded & kFractionMask};
}

Real PartsToReal(const Rounded& p) {
  if (p.exponent == 0) return 0;
  const std::uint64_t significand = (p.fraction | kHiddenBit) << kDroppedBits;
  const auto top = static_cast<std::uint16_t>((p.negative ? 0x8000 : 0) + p.exponent - kBias + kExtendedBias);
  unsigned char bytes[sizeof(Real)] = {};
  std::memcpy(bytes, &significand, sizeof significand);
  std::memcpy(bytes + 8, &top, sizeof top);
  Real value = 0;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}
#else
Rounded RoundToParts(Real value) {
  if (std::isnan(value) || value == 0) return {};
  bool negative = std::signbit(value);
  if (std::isinf(value)) return MaxParts(negative);

  // |value| = m * 2^e with m in [0.5, 1); the 40-bit significand is m * 2^40.
  int e = 0;
  Real m = std::frexp(std::fabs(value), &e);
  Real scaled = std::ldexp(m, 40);  // in [2^39, 2^40), exact
  auto significand = static_cast<std::uint64_t>(scaled);  // truncation, exact
  Real rest = scaled - static_cast<Real>(significand);   // exact, in [0, 1)
  if (rest > 0.5L || (rest == 0.5L && (significand & 1) != 0)) ++significand;
  if (significand == (kHiddenBit << 1)) {  // rounding carried into the exponent
    significand = kHiddenBit;
    ++e;
  }
  // value = 1.f * 2^(e - 1); the biased exponent must lie in 1..255.
  long biased = static_cast<long>(e) - 1 + kBias;
  if (biased > 255) return MaxParts(negative);
  if (biased < 1) return {};
  return {negative, static_cast<int>(biased), significand & kFractionMask};
}

Real PartsToReal(const Rounded& p) {
  if (p.exponent == 0) return 0;
  Real magnitude = std::ldexp(static_cast<Real>(p.fraction | kHiddenBit),
                              p.exponent - kBias - kFractionBits);
  return p.negative ? -magnitude : magnitude;
}

#endif

}  // namespace

#if LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384
Real StoreReal48Outside(Real value) { return PartsToReal(RoundToParts(value)); }
#else
Real StoreReal48(Real value) { return PartsToReal(RoundToParts(value)); }
#endif

Real48Parts PartsOfReal48(Real value) {
  const Rounded p = RoundToParts(value);
  if (p.exponent == 0) return {};
  return {p.negative, p.exponent, p.fraction | kHiddenBit};
}

std::array<std::uint8_t, 6> EncodeReal48(Real value) {
  Rounded p = RoundToParts(value);
  std::array<std::uint8_t, 6> bytes{};
  if (p.exponent == 0) return bytes;
  bytes[0] = static_cast<std::uint8_t>(p.exponent);
  for (int i = 0; i < 5; ++i) bytes[1 + i] = static_cast<std::uint8_t>((p.fraction >> (8 * i)) & 0xFF);
  if (p.negative) bytes[5] = static_cast<std::uint8_t>(bytes[5] | 0x80);
  return bytes;
}

Real DecodeReal48(const std::array<std::uint8_t, 6>& bytes) {
  Rounded p;
  p.exponent = bytes[0];
  p.negative = (bytes[5] & 0x80) != 0;
  for (int i = 4; i >= 0; --i) p.fraction = (p.fraction << 8) | bytes[1 + i];
  p.fraction &= kFractionMask;
  return PartsToReal(p);
}

}  // namespace core
