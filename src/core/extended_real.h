// The program's extended reals where long double is wider than x87 extended
// (IEEE quad, on WebAssembly): a long double whose every value -- a literal,
// a conversion, the result of each operation and of each library function --
// is rounded to 64 significant bits, ties to even.  The exponent range of quad
// is that of x87 extended, so the values and the results are those of the x87
// arithmetic the native program does: quad results are exact to 113 bits, and
// rounding them again to 64 bits gives the x87 result except where a quad
// result falls exactly halfway between two 64-bit values, which no
// calculation here has been seen to meet.
//
// Only that build uses it (core/real48.h); natively Real is long double.
#pragma once

#include <cfloat>

#if LDBL_MANT_DIG > 64

#include <cmath>
#include <concepts>
#include <cstdint>

namespace core {

class ExtendedReal {
 public:
  constexpr ExtendedReal() = default;
  constexpr ExtendedReal(long double v) : v_(Round(v)) {}  // NOLINT: converts like a long double
  constexpr ExtendedReal(double v) : v_(v) {}              // exact
  constexpr ExtendedReal(float v) : v_(v) {}
  template <std::integral T>
  constexpr ExtendedReal(T v) : v_(Round(static_cast<long double>(v))) {}

  constexpr operator long double() const { return v_; }

  constexpr ExtendedReal operator-() const { return FromRounded(-v_); }
  constexpr ExtendedReal operator+() const { return *this; }

#define TAVIK_EXTENDED_OPERATOR(op)                                                               \
  friend constexpr ExtendedReal operator op(ExtendedReal a, ExtendedReal b) {                    \
    return ExtendedReal(a.v_ op b.v_);                                                            \
  }                                                                                               \
  template <typename T>                                                                           \
    requires std::is_arithmetic_v<T>                                                              \
  friend constexpr ExtendedReal operator op(ExtendedReal a, T b) {                                \
    return a op ExtendedReal(b);                                                                  \
  }                                                                                               \
  template <typename T>                                                                           \
    requires std::is_arithmetic_v<T>                                                              \
  friend constexpr ExtendedReal operator op(T a, ExtendedReal b) {                                \
    return ExtendedReal(a) op b;                                                                  \
  }                                                                                               \
  constexpr ExtendedReal& operator op##=(ExtendedReal b) { return *this = *this op b; }
  TAVIK_EXTENDED_OPERATOR(+)
  TAVIK_EXTENDED_OPERATOR(-)
  TAVIK_EXTENDED_OPERATOR(*)
  TAVIK_EXTENDED_OPERATOR(/)
#undef TAVIK_EXTENDED_OPERATOR

#define TAVIK_EXTENDED_COMPARISON(op)                                                             \
  friend constexpr bool operator op(ExtendedReal a, ExtendedReal b) { return a.v_ op b.v_; }     \
  template <typename T>                                                                           \
    requires std::is_arithmetic_v<T>                                                              \
  friend constexpr bool operator op(ExtendedReal a, T b) {                                        \
    return a.v_ op ExtendedReal(b).v_;                                                            \
  }                                                                                               \
  template <typename T>                                                                           \
    requires std::is_arithmetic_v<T>                                                              \
  friend constexpr bool operator op(T a, ExtendedReal b) {                                        \
    return ExtendedReal(a).v_ op b.v_;                                                            \
  }
  TAVIK_EXTENDED_COMPARISON(==)
  TAVIK_EXTENDED_COMPARISON(!=)
  TAVIK_EXTENDED_COMPARISON(<)
  TAVIK_EXTENDED_COMPARISON(<=)
  TAVIK_EXTENDED_COMPARISON(>)
  TAVIK_EXTENDED_COMPARISON(>=)
#undef TAVIK_EXTENDED_COMPARISON

  // v rounded to 64 significant bits, ties to even (infinities, NaNs and the
  // values below the normal range as they are).
  static constexpr long double Round(long double v) {
    static_assert(LDBL_MANT_DIG == 113, "IEEE quad long double");
    using Bits = unsigned __int128;
    Bits u = __builtin_bit_cast(Bits, v);
    const unsigned exponent = static_cast<unsigned>(u >> 112) & 0x7FFF;
    if (exponent == 0 || exponent == 0x7FFF) return v;
    constexpr int kDropped = 112 - 63;
    constexpr Bits kUnit = Bits{1} << kDropped;
    const Bits rest = u & (kUnit - 1);
    u -= rest;
    if (rest > kUnit / 2 || (rest == kUnit / 2 && (u & kUnit) != 0)) u += kUnit;  // a carry moves the exponent on
    return __builtin_bit_cast(long double, u);
  }

 private:
  static constexpr ExtendedReal FromRounded(long double v) {
    ExtendedReal r;
    r.v_ = v;
    return r;
  }
  long double v_ = 0;
};

}  // namespace core

// The library functions the program uses, for this type: the long double
// function, its result rounded.  (The classification functions of the C++
// library are templates for arithmetic types only, so they need these.)
namespace std {
#define TAVIK_EXTENDED_FUNCTION(name)                                                  \
  inline core::ExtendedReal name(core::ExtendedReal x) {                              \
    return core::ExtendedReal(::std::name(static_cast<long double>(x)));              \
  }
TAVIK_EXTENDED_FUNCTION(sqrt)
TAVIK_EXTENDED_FUNCTION(log)
TAVIK_EXTENDED_FUNCTION(exp)
TAVIK_EXTENDED_FUNCTION(cos)
TAVIK_EXTENDED_FUNCTION(fabs)
TAVIK_EXTENDED_FUNCTION(abs)
TAVIK_EXTENDED_FUNCTION(floor)
TAVIK_EXTENDED_FUNCTION(ceil)
TAVIK_EXTENDED_FUNCTION(trunc)
TAVIK_EXTENDED_FUNCTION(round)
TAVIK_EXTENDED_FUNCTION(nearbyint)
#undef TAVIK_EXTENDED_FUNCTION
inline core::ExtendedReal fmod(core::ExtendedReal x, core::ExtendedReal y) {
  return core::ExtendedReal(::std::fmod(static_cast<long double>(x), static_cast<long double>(y)));
}
template <typename T>
  requires is_arithmetic_v<T>
inline core::ExtendedReal fmod(core::ExtendedReal x, T y) {
  return fmod(x, core::ExtendedReal(y));
}
inline core::ExtendedReal frexp(core::ExtendedReal x, int* e) {
  return core::ExtendedReal(::std::frexp(static_cast<long double>(x), e));
}
inline core::ExtendedReal ldexp(core::ExtendedReal x, int e) {
  return core::ExtendedReal(::std::ldexp(static_cast<long double>(x), e));
}
inline bool isfinite(core::ExtendedReal x) { return ::std::isfinite(static_cast<long double>(x)); }
inline bool isnan(core::ExtendedReal x) { return ::std::isnan(static_cast<long double>(x)); }
inline bool isinf(core::ExtendedReal x) { return ::std::isinf(static_cast<long double>(x)); }
inline bool signbit(core::ExtendedReal x) { return ::std::signbit(static_cast<long double>(x)); }
}  // namespace std

#endif  // LDBL_MANT_DIG > 64

#if LDBL_MANT_DIG > 64 || defined(_WIN32)
namespace core {
// Natural and decimal logarithm, exponential, cosine and power, computed in
// quad to about 110 bits and correctly rounded (extended_real.cpp): the C
// library's long double ones are double precision on WebAssembly and some
// units in the last place off on Windows, so these are also the program's
// logl, expl, cosl, log10l and powl there.
long double ExtendedLog(long double x);
long double ExtendedExp(long double x);
long double ExtendedCos(long double x);
long double ExtendedLog10(long double x);
long double ExtendedPow(long double x, long double y);
}  // namespace core
#endif
