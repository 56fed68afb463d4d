// Logarithm, exponential and cosine for the web build's extended reals
// (core/extended_real.h).  The C library there computes the long double
// functions in double precision only; these work in quad to about 110 bits,
// so that rounded to 64 bits they give the correctly rounded result, as the
// x87 instructions of the native program do.
#include "core/extended_real.h"

#if LDBL_MANT_DIG > 64

#include <cmath>

namespace core {

namespace {

using Quad = long double;

// ln 2 and pi/2 as a quad and the rest.
constexpr Quad kLn2High = 0x1.62e42fefa39ef35793c7673007e6p-1L;
constexpr Quad kLn2Low = -7.0081394745495851634126620087716256737777e-36L;
constexpr Quad kHalfPiHigh = 0x1.921fb54442d18469898cc51701b8p+0L;
constexpr Quad kHalfPiLow = 4.3359050650618905123985220130216759843812e-35L;
constexpr Quad kTiny = 0x1p-118L;  // where the series stop

}  // namespace

long double ExtendedLog(long double x) {
  if (!(x > 0) || std::isinf(x)) return std::log(static_cast<double>(x));  // NaN, -inf, +inf, and 0 -> -inf
  int e = 0;
  Quad m = std::frexp(x, &e);  // [0.5, 1)
  if (m < 0.70710678118654752440084436210484903928L) {
    m *= 2;
    --e;
  }
  // log m = 2 atanh s, s = (m - 1) / (m + 1), |s| < 0.1716.
  const Quad s = (m - 1) / (m + 1), s2 = s * s;
  Quad term = s, sum = 0;
  for (int k = 1; k < 200; k += 2) {
    const Quad add = term / k;
    sum += add;
    if (std::fabs(add) < kTiny * std::fabs(sum)) break;
    term *= s2;
  }
  return e * kLn2High + (2 * sum + e * kLn2Low);
}

long double ExtendedExp(long double x) {
  if (std::isnan(x)) return x;
  if (x > 11357) return HUGE_VALL;
  if (x < -11400) return 0;
  // x = k ln 2 + r, |r| <= ln 2 / 2, then exp r = (exp (r / 256))^256.
  const Quad k = std::nearbyint(x / kLn2High);
  const Quad r = (x - k * kLn2High) - k * kLn2Low;
  const Quad t = r / 256;
  Quad term = 1, sum = 1;  // exp t - 1 kept apart from the 1, for the squarings
  Quad small = 0;
  for (int n = 1; n < 60; ++n) {
    term *= t / n;
    small += term;
    if (std::fabs(term) < kTiny * std::fabs(small)) break;
  }
  // (1 + small)^2 = 1 + (2 small + small^2), eight times.
  for (int i = 0; i < 8; ++i) small = 2 * small + small * small;
  sum = 1 + small;
  return std::ldexp(sum, static_cast<int>(k));
}

long double ExtendedCos(long double x) {
  if (!std::isfinite(x)) return std::cos(static_cast<double>(x));
  x = std::fabs(x);
  if (x > 1e9L) return std::cos(static_cast<double>(x));  // far beyond any angle here
  // x = q pi/2 + r, |r| <= pi/4.
  const Quad q = std::nearbyint(x / kHalfPiHigh);
  const Quad r = (x - q * kHalfPiHigh) - q * kHalfPiLow;
  const Quad r2 = r * r;
  // cos r and sin r by their series.
  Quad c = 1, cterm = 1, s = r, sterm = r;
  for (int n = 1; n < 40; ++n) {
    cterm *= -r2 / ((2 * n - 1) * (2 * n));
    sterm *= -r2 / ((2 * n) * (2 * n + 1));
    c += cterm;
    s += sterm;
    if (std::fabs(cterm) < kTiny && std::fabs(sterm) < kTiny * (std::fabs(s) + kTiny)) break;
  }
  switch (static_cast<long long>(std::fmod(q, 4.0L))) {
    case 0: return c;
    case 1: return -s;
    case 2: return -c;
    default: return s;
  }
}

}  // namespace core

// In place of the C library's (which compute in double precision), for every
// long double call in the program.
extern "C" long double logl(long double x) { return core::ExtendedLog(x); }
extern "C" long double expl(long double x) { return core::ExtendedExp(x); }
extern "C" long double cosl(long double x) { return core::ExtendedCos(x); }
extern "C" long double log10l(long double x) {
  // log x / ln 10, ln 10 as a quad and the rest.
  constexpr long double kLn10High = 0x1.26bb1bbb5551582dd4adac5705a6p+1L;
  constexpr long double kLn10Low = 3.05732563478494634359116740917608239e-35L;
  const long double l = core::ExtendedLog(x);
  const long double q = l / kLn10High;
  return q - q * (kLn10Low / kLn10High);
}
extern "C" long double powl(long double x, long double y) {
  if (y == 0) return 1;
  if (x > 0 && std::isfinite(x) && std::isfinite(y)) return core::ExtendedExp(y * core::ExtendedLog(x));
  return std::pow(static_cast<double>(x), static_cast<double>(y));
}

#endif
