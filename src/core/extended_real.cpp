// Logarithm, exponential and cosine of the program's extended reals where the
// C library's own are not exact enough: the web build's (core/extended_real.h),
// whose C library computes the long double functions in double precision,
// and the Windows build's, whose C library has the x87 instructions' fcos
// and a powl some tens of units in the last place off.  These work in quad
// -- the web build's long double, the Windows build's __float128 -- to about
// 110 bits, so that rounded to 64 bits they give the correctly rounded
// result, as the Linux program's C library does.
#include "core/extended_real.h"

#if LDBL_MANT_DIG > 64 || defined(_WIN32)

#include <cmath>

namespace core {

namespace {

#if LDBL_MANT_DIG > 64
using Quad = long double;
#define TAVIK_QUAD(literal) literal##L
Quad Abs(Quad x) { return std::fabs(x); }
Quad Nearest(Quad x) { return std::nearbyint(x); }
Quad Scale(Quad x, int e) { return std::ldexp(x, e); }
long long QuarterTurns(Quad q) { return static_cast<long long>(std::fmod(q, 4.0L)); }
#else
using Quad = __float128;
#define TAVIK_QUAD(literal) literal##Q
Quad Abs(Quad x) { return x < 0 ? -x : x; }
// The nearest whole number, ties to even, of a value well inside long long.
Quad Nearest(Quad x) {
  const long long whole = static_cast<long long>(x);  // towards zero
  const Quad rest = x - static_cast<Quad>(whole);
  long long n = whole;
  if (rest > TAVIK_QUAD(0.5) || (rest == TAVIK_QUAD(0.5) && (whole & 1) != 0)) ++n;
  if (rest < TAVIK_QUAD(-0.5) || (rest == TAVIK_QUAD(-0.5) && (whole & 1) != 0)) --n;
  return static_cast<Quad>(n);
}
// x 2^e, rounded to the 64 bits of the result (the same value as the quad
// product rounded, in the range of normal numbers).
Quad Scale(Quad x, int e) { return std::ldexp(static_cast<long double>(x), e); }
long long QuarterTurns(Quad q) { return static_cast<long long>(q) % 4; }
#endif

// ln 2 and pi/2 as a quad and the rest.
constexpr Quad kLn2High = TAVIK_QUAD(0x1.62e42fefa39ef35793c7673007e6p-1);
constexpr Quad kLn2Low = TAVIK_QUAD(-7.0081394745495851634126620087716256737777e-36);
constexpr Quad kHalfPiHigh = TAVIK_QUAD(0x1.921fb54442d18469898cc51701b8p+0);
constexpr Quad kHalfPiLow = TAVIK_QUAD(4.3359050650618905123985220130216759843812e-35);
constexpr Quad kTiny = TAVIK_QUAD(0x1p-118);  // where the series stop

// ln x of a positive finite x, in quad.
Quad QuadLog(long double x) {
  int e = 0;
  Quad m = std::frexp(x, &e);  // [0.5, 1)
  if (m < TAVIK_QUAD(0.70710678118654752440084436210484903928)) {
    m *= 2;
    --e;
  }
  // log m = 2 atanh s, s = (m - 1) / (m + 1), |s| < 0.1716.
  const Quad s = (m - 1) / (m + 1), s2 = s * s;
  Quad term = s, sum = 0;
  for (int k = 1; k < 200; k += 2) {
    const Quad add = term / k;
    sum += add;
    if (Abs(add) < kTiny * Abs(sum)) break;
    term *= s2;
  }
  return e * kLn2High + (2 * sum + e * kLn2Low);
}

Quad QuadExp(Quad x) {
  if (x != x) return x;  // NaN
  if (x > 11357) return HUGE_VALL;
  if (x < -11400) return 0;
  // x = k ln 2 + r, |r| <= ln 2 / 2, then exp r = (exp (r / 256))^256.
  const Quad k = Nearest(x / kLn2High);
  const Quad r = (x - k * kLn2High) - k * kLn2Low;
  const Quad t = r / 256;
  Quad term = 1, sum = 1;  // exp t - 1 kept apart from the 1, for the squarings
  Quad small = 0;
  for (int n = 1; n < 60; ++n) {
    term *= t / n;
    small += term;
    if (Abs(term) < kTiny * Abs(small)) break;
  }
  // (1 + small)^2 = 1 + (2 small + small^2), eight times.
  for (int i = 0; i < 8; ++i) small = 2 * small + small * small;
  sum = 1 + small;
  return Scale(sum, static_cast<int>(k));
}

}  // namespace

long double ExtendedLog(long double x) {
  if (!(x > 0) || std::isinf(x)) return std::log(static_cast<double>(x));  // NaN, -inf, +inf, and 0 -> -inf
  return static_cast<long double>(QuadLog(x));
}

long double ExtendedExp(long double x) { return static_cast<long double>(QuadExp(x)); }

long double ExtendedCos(long double x) {
  if (!std::isfinite(x)) return std::cos(static_cast<double>(x));
  x = std::fabs(x);
  if (x > 1e9L) return std::cos(static_cast<double>(x));  // far beyond any angle here
  // x = q pi/2 + r, |r| <= pi/4.
  const Quad q = Nearest(x / kHalfPiHigh);
  const Quad r = (x - q * kHalfPiHigh) - q * kHalfPiLow;
  const Quad r2 = r * r;
  // cos r and sin r by their series.
  Quad c = 1, cterm = 1, s = r, sterm = r;
  for (int n = 1; n < 40; ++n) {
    cterm *= -r2 / ((2 * n - 1) * (2 * n));
    sterm *= -r2 / ((2 * n) * (2 * n + 1));
    c += cterm;
    s += sterm;
    if (Abs(cterm) < kTiny && Abs(sterm) < kTiny * (Abs(s) + kTiny)) break;
  }
  switch (QuarterTurns(q)) {
    case 0: return static_cast<long double>(c);
    case 1: return static_cast<long double>(-s);
    case 2: return static_cast<long double>(-c);
    default: return static_cast<long double>(s);
  }
}

long double ExtendedLog10(long double x) {
  if (!(x > 0) || std::isinf(x)) return std::log10(static_cast<double>(x));
  // log x / ln 10, ln 10 as a quad and the rest.
  constexpr Quad kLn10High = TAVIK_QUAD(0x1.26bb1bbb5551582dd4adac5705a6p+1);
  constexpr Quad kLn10Low = TAVIK_QUAD(3.05732563478494634359116740917608239e-35);
  const Quad q = QuadLog(x) / kLn10High;
  return static_cast<long double>(q - q * (kLn10Low / kLn10High));
}

long double ExtendedPow(long double x, long double y) {
  if (y == 0) return 1;
  if (x > 0 && std::isfinite(x) && std::isfinite(y)) return static_cast<long double>(QuadExp(y * QuadLog(x)));
  return std::pow(static_cast<double>(x), static_cast<double>(y));
}

}  // namespace core

#if LDBL_MANT_DIG > 64
// In place of the C library's, for every long double call in the program.
extern "C" long double logl(long double x) { return core::ExtendedLog(x); }
extern "C" long double expl(long double x) { return core::ExtendedExp(x); }
extern "C" long double cosl(long double x) { return core::ExtendedCos(x); }
extern "C" long double log10l(long double x) { return core::ExtendedLog10(x); }
extern "C" long double powl(long double x, long double y) { return core::ExtendedPow(x, y); }
#else
// Windows: the C library's logl and log10l are the x87 instructions' and
// give the Linux program's values; its cosl (fcos) and expl do not, and
// these are nearer.  A whole power of ten -- the only powers the program
// takes -- is the Linux program's own value (generated at build time,
// cmake/windows.cmake), whose last bit the E24 values and the digits of
// batch mode's numbers depend on; other powers are computed in quad.
#include <tavik_powers_of_ten.inc>

namespace {
bool IsTabledPowerOfTen(long double x, long double y, int& n) {
  if (x != 10 || !(y >= kFirstPowerOfTen && y <= kLastPowerOfTen) || y != std::trunc(y)) return false;
  n = static_cast<int>(y) - kFirstPowerOfTen;
  return true;
}
}  // namespace

extern "C" long double expl(long double x) { return core::ExtendedExp(x); }
extern "C" long double cosl(long double x) { return core::ExtendedCos(x); }
extern "C" long double powl(long double x, long double y) {
  int n = 0;
  if (IsTabledPowerOfTen(x, y, n)) return kPowersOfTenL[n];
  return core::ExtendedPow(x, y);
}
extern "C" double pow(double x, double y) {
  int n = 0;
  if (IsTabledPowerOfTen(x, y, n)) return kPowersOfTen[n];
  return static_cast<double>(core::ExtendedPow(x, y));
}
#endif

#endif
