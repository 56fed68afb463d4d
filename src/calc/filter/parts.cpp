/*
 * Evaluates a filter from its actual element values, so that rounded or scattered parts can be
 * held against the same requirements as the design. Each evaluation takes the same path:
 * CircuitLink gives the figures of one link at a frequency, LossAt sums them over the links, and
 * CircuitLosses does so at three frequencies. RoundDesign feeds that path with preferred values,
 * RunTolerance with randomly scaled ones. The design supplies the frequencies and the link count
 * throughout; only the circuit's elements change.
 */
#include "calc/filter/parts.h"

#include <cmath>
#include <cstdio>
#include <span>

#include "calc/filter/netlist.h"
#include "core/number_format.h"

namespace calc::filter {

using core::StoreReal48;

namespace {

constexpr Real kTwoPi = 6.283185307179586476925286766559L;

// The series in three digits, [100, 1000).
constexpr int kE12[] = {100, 120, 150, 180, 220, 270, 330, 390, 470, 560, 680, 820};
constexpr int kE24[] = {100, 110, 120, 130, 150, 160, 180, 200, 220, 240, 270, 300,
                        330, 360, 390, 430, 470, 510, 560, 620, 680, 750, 820, 910};
constexpr int kE96[] = {100, 102, 105, 107, 110, 113, 115, 118, 121, 124, 127, 130, 133, 137, 140, 143,
                        147, 150, 154, 158, 162, 165, 169, 174, 178, 182, 187, 191, 196, 200, 205, 210,
                        215, 221, 226, 232, 237, 243, 249, 255, 261, 267, 274, 280, 287, 294, 301, 309,
                        316, 324, 332, 340, 348, 357, 365, 374, 383, 392, 402, 412, 422, 432, 442, 453,
                        464, 475, 487, 499, 511, 523, 536, 549, 562, 576, 590, 604, 619, 634, 649, 665,
                        681, 698, 715, 732, 750, 768, 787, 806, 825, 845, 866, 887, 909, 931, 953, 976};

std::span<const int> Values(Series s) {
  switch (s) {
    case Series::kE12: return kE12;
    case Series::kE24: return kE24;
    case Series::kE96: return kE96;
  }
  return kE24;
}

// A quotient whose zero divisor gives the largest real of the numerator's
// sign, as the design's link formulas take it.
Real Quotient(Real numerator, Real denominator) {
  // Covers 0/0 as well, which gives 0, so no quotient here divides by zero.
  if (denominator == 0) {
    if (numerator == 0) return 0;
    return numerator > 0 ? core::kReal48Max : -core::kReal48Max;
  }
  return numerator / denominator;
}

// Total loss in dB: N equal links plus one mismatch term for the whole chain, counted as 0 when
// MismatchLoss has no value.
Real LossAt(const FilterCircuit& c, Real N, Real f) {
  const LinkFigures link = CircuitLink(c, f);
  Real sum = N * LinkAttenuation(link);
  sum += MismatchLoss(link).value_or(Real(0));
  return StoreReal48(sum);
}

std::string Part(const char* name, Real value, const char* unit) {
  return std::string(name) + " = " + EngineeringText(value, unit);
}

}  // namespace

const char* SeriesName(Series s) {
  switch (s) {
    case Series::kE12: return "E12";
    case Series::kE24: return "E24";
    case Series::kE96: return "E96";
  }
  return "E24";
}

Real NearestPreferred(Real value, Series s) {
  // Written as a negation so that NaN is turned away too.
  if (!(value > 0) || !std::isfinite(value)) return 0;
  // The decade of value, mantissa in [100, 1000).  The power of ten is a
  // product of exact tens and one division, so that it is the same number
  // wherever the reals are as wide (the library's pow may be less exact).
  const int exponent = static_cast<int>(std::floor(std::log(value) / std::log(Real(10)))) - 2;
  // For 4771.2 the exponent is 3 - 2 = 1, the power 10 and the mantissa 477.12; E24 then gives
  // 470, scaled back to 4700.
  Real ten_power = 1;
  for (int k = 0; k < std::abs(exponent); ++k) ten_power *= 10;
  Real mantissa = exponent >= 0 ? value / ten_power : value * ten_power;
  // The logarithm may land a hair off a decade's edge.
  int shift = 0;
  // If the logarithm of 1000 comes out just under 3, the exponent is 0 and the mantissa 1000: the
  // shift makes it 100 for the search, and best is multiplied by 10 afterwards.
  if (mantissa >= 1000) shift = 1;
  if (mantissa < 100) shift = -1;
  const auto scaled = [&](Real v) { return exponent >= 0 ? v * ten_power : v / ten_power; };
  if (shift != 0) {
    mantissa = shift > 0 ? mantissa / 10 : mantissa * 10;
  }
  // The search starts from 1000, the first value of the next decade, which the tables leave out:
  // in E12 a mantissa of 960 is nearer to 1000 than to 820.
  Real best = 1000, best_distance = std::abs(std::log(mantissa / 1000));
  for (int v : Values(s)) {
    const Real distance = std::abs(std::log(mantissa / v));
    if (distance < best_distance) {
      best = v;
      best_distance = distance;
    }
  }
  if (shift > 0) best *= 10;
  if (shift < 0) best /= 10;
  return scaled(best);
}

LinkFigures CircuitLink(const FilterCircuit& c, Real f) {
  LinkFigures l;
  const Real w = kTwoPi * f;
  const Real x = Quotient(1, 2 * w * w * c.L2 * c.C1);
  // Each figure goes through StoreReal48 before the next ones use it, so merging or reordering
  // these steps can change the last digits.
  l.a = StoreReal48(1 + Quotient(c.C2, 2 * c.C1) - x);
  l.b = StoreReal48(-c.de * x);
  l.r1 = StoreReal48(std::sqrt((l.a + 1) * (l.a + 1) + l.b * l.b));
  l.r2 = StoreReal48(std::sqrt((l.a - 1) * (l.a - 1) + l.b * l.b));
  l.K = StoreReal48(Quotient(1, w * c.C1 * c.R0 * std::sqrt(l.r1 * l.r2)));
  l.c = StoreReal48((l.r1 + l.r2) / 2);
  // r1 + r2 is at least 2 in exact arithmetic, so c is at least 1; rounding can push it just
  // below, and the square root would then be NaN.
  const Real c2 = l.c * l.c - 1;
  l.s = StoreReal48(std::sqrt(c2 > 0 ? c2 : Real(0)));
  // A circuit with de = 0 has b = 0, and Quotient then gives the largest real instead of an
  // infinity.
  l.q1 = StoreReal48(Quotient(l.a + 1, l.b));
  l.q2 = StoreReal48(Quotient(l.a - 1, l.b));
  return l;
}

LossFigures CircuitLosses(const FilterDesign& d, const FilterCircuit& c) {
  LossFigures l;
  // A0 comes first because the two selectivities are losses over and above it.
  l.A0 = LossAt(c, d.N, d.Fc);
  l.S_edge = StoreReal48(LossAt(c, d.N, d.Fedge) - l.A0);
  l.S_spurious = StoreReal48(LossAt(c, d.N, d.Fsp) - l.A0);
  return l;
}

// The end arms' 2·L2 and C2/2 are not rounded on their own; they follow from the rounded L2 and
// C2. N and de are carried over unchanged.
FilterCircuit RoundedCircuit(const FilterCircuit& c, Series s, bool round_R0) {
  FilterCircuit rounded = c;
  rounded.L2 = NearestPreferred(c.L2, s);
  rounded.C1 = NearestPreferred(c.C1, s);
  rounded.C2 = NearestPreferred(c.C2, s);
  if (round_R0) rounded.R0 = NearestPreferred(c.R0, s);
  return rounded;
}

RoundedDesign RoundDesign(const FilterInputs& in, const FilterResult& r, Series s, bool round_R0) {
  RoundedDesign out;
  out.series = s;
  out.circuit = RoundedCircuit(r.circuit, s, round_R0);
  out.losses = CircuitLosses(r.design, out.circuit);
  out.meets_Se = out.losses.S_spurious >= in.Se;
  out.meets_Se07 = out.losses.S_edge <= in.Se07;
  return out;
}

std::vector<std::string> DesignWarnings(const FilterInputs& in, const FilterResult& r) {
  std::vector<std::string> warnings;
  const FilterCircuit& c = r.circuit;
  struct Element {
    const char* name;
    Real value;
    bool inductor;
  };
  std::vector<Element> parts = {
      {"C1", c.C1, false}, {"C2/2 (end arms)", c.C2 / 2, false}, {"2·L2 (end arms)", 2 * c.L2, true}};
  // With a single link both arms are end arms, so a whole C2 or L2 does not occur in the circuit.
  if (c.N >= 2) {
    parts.push_back({"C2", c.C2, false});
    parts.push_back({"L2", c.L2, true});
  }
  for (const Element& e : parts) {
    if (!e.inductor && e.value < kMinBuiltCapacitance)
      warnings.push_back(Part(e.name, e.value, "F") +
                         " is under 1 pF, below what is commonly built (strays of that size)");
    if (e.inductor && e.value < kMinBuiltInductance)
      warnings.push_back(Part(e.name, e.value, "H") + " is under 10 nH, below what is commonly built");
    if (e.inductor && e.value > kMaxBuiltInductance)
      warnings.push_back(Part(e.name, e.value, "H") + " is over 10 mH, above what is commonly built");
  }
  if (r.design.N > in.Nmax)
    warnings.push_back("N = " + std::to_string(c.N) + " links exceed N_max = " + std::to_string(in.Nmax));
  return warnings;
}

std::uint64_t SplitMix64(std::uint64_t& state) {
  // The state moves on by a fixed odd step modulo 2^64, so it takes every 64-bit value once before
  // repeating; the lines below only scramble the copy that is returned.
  std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// The shift leaves 53 bits, which a double holds exactly; the largest result is 1 - 2^-53, never
// 1.
double UniformUnit(std::uint64_t& state) { return static_cast<double>(SplitMix64(state) >> 11) * 0x1.0p-53; }

ToleranceFigures RunTolerance(const FilterInputs& in, const FilterResult& r, const Tolerance& t) {
  ToleranceFigures out;
  out.runs = t.runs;
  // Returns zero figures here, before the divisions by the number of runs.
  if (t.runs <= 0) return out;
  std::uint64_t state = t.seed;
  // A factor within ±percent: 1 + percent/100 · (2u - 1).
  auto factor = [&](Real percent) { return 1 + percent / 100 * (2 * static_cast<Real>(UniformUnit(state)) - 1); };
  int pass_Se = 0, pass_Se07 = 0, pass = 0;
  // Welford's running mean and sum of squared deviations.
  Real mean = 0, squares = 0;
  for (int i = 0; i < t.runs; ++i) {
    FilterCircuit c = r.circuit;
    // Three draws a run, in the order L2, C1, C2. Another order or an extra draw would change the
    // figures a given seed yields. At 5 percent, u = 0.75 gives the factor 1.025.
    c.L2 *= factor(t.L_percent);
    c.C1 *= factor(t.C_percent);
    c.C2 *= factor(t.C_percent);
    const LossFigures l = CircuitLosses(r.design, c);
    const bool se = l.S_spurious >= in.Se, se07 = l.S_edge <= in.Se07;
    pass_Se += se;
    pass_Se07 += se07;
    pass += se && se07;
    // The first run sets both limits, as their initial 0 is not a measured loss.
    if (i == 0 || l.A0 < out.A0_min) out.A0_min = l.A0;
    if (i == 0 || l.A0 > out.A0_max) out.A0_max = l.A0;
    // delta uses the mean before the update, the product below the mean after it. Losses 2 and 4
    // give mean 3 and squares 2 · 1 = 2, hence a deviation of √(2/2) = 1, dividing by n and not n
    // - 1.
    const Real delta = l.A0 - mean;
    mean += delta / (i + 1);
    squares += delta * (l.A0 - mean);
  }
  const Real n = t.runs;
  out.yield_Se = pass_Se / n;
  out.yield_Se07 = pass_Se07 / n;
  out.yield = pass / n;
  out.A0_mean = mean;
  out.A0_sd = std::sqrt(squares > 0 ? squares / n : Real(0));
  return out;
}

}  // namespace calc::filter
