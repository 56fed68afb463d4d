// The designed filter as parts one can buy: its elements rounded to a series
// of preferred values and the response of the rounded circuit, the parts that
// lie outside what is commonly built, and the spread of a production run of
// parts within their tolerances.  Pure numbers; no I/O here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "calc/filter/filter_circuit.h"
#include "calc/filter/filter_model.h"

namespace calc::filter {

// The series of preferred values: E12 (±10 %), E24 (±5 %), E96 (±1 %).
enum class Series { kE12, kE24, kE96 };
inline constexpr Series kSeries[] = {Series::kE12, Series::kE24, Series::kE96};
const char* SeriesName(Series s);

// The value of the series nearest to value (> 0) on a logarithmic scale, in
// the same unit; 0 for a value that is not above 0 or not finite.
Real NearestPreferred(Real value, Series s);

// One link of the circuit from its elements at f (Hz), through the same
// formulas as the design's links: a = 1 + C2/2C1 - 1/(2ω²L2C1),
// b = -de/(2ω²L2C1), K = 1/(ωC1·R0·√(r1·r2)).  For the designed elements it
// is the design's Link(d, f).
LinkFigures CircuitLink(const FilterCircuit& c, Real f);

// The insertion loss at Fc and the selectivity at the design's Fedge and Fsp
// of the circuit c, N links of it, as the design's losses are reckoned.
LossFigures CircuitLosses(const FilterDesign& d, const FilterCircuit& c);

// The circuit with L2, C1, C2 (and R0 when round_R0) rounded to series s.
FilterCircuit RoundedCircuit(const FilterCircuit& c, Series s, bool round_R0);

// One series' parts and what the rounded filter does.
struct RoundedDesign {
  Series series = Series::kE24;
  FilterCircuit circuit;
  LossFigures losses;
  bool meets_Se = false;    // S_spurious >= Se
  bool meets_Se07 = false;  // S_edge <= Se07
};
RoundedDesign RoundDesign(const FilterInputs& in, const FilterResult& r, Series s, bool round_R0);

// What is commonly built: capacitors from 1 pF, inductors from 10 nH to 10 mH.
inline constexpr Real kMinBuiltCapacitance = 1e-12L;
inline constexpr Real kMinBuiltInductance = 10e-9L;
inline constexpr Real kMaxBuiltInductance = 10e-3L;

// Warnings on a designed filter: each part of its circuit outside what is
// commonly built (the end arms' 2·L2 and C2/2 included), and more links than
// N_max allows.  Empty for a filter that can be built as designed.
std::vector<std::string> DesignWarnings(const FilterInputs& in, const FilterResult& r);

// A production run: every run draws one factor for each kind of part (the
// L2 of all arms, the C1 of all links, the C2 of all arms), uniform within
// ±percent, from a splitmix64 generator of the seed, so that a seed gives
// the same figures on every platform.
struct Tolerance {
  Real C_percent = 5;
  Real L_percent = 5;
  int runs = 1000;
  std::uint64_t seed = 1;
};
struct ToleranceFigures {
  int runs = 0;
  Real yield_Se = 0;                                    // share of the runs with S_spurious >= Se
  Real yield_Se07 = 0;                                  // share with S_edge <= Se07
  Real yield = 0;                                       // share meeting both
  Real A0_min = 0, A0_max = 0, A0_mean = 0, A0_sd = 0;  // dB
};
ToleranceFigures RunTolerance(const FilterInputs& in, const FilterResult& r, const Tolerance& t);

// The splitmix64 generator: the next 64 bits, and a real in [0, 1) of 53 bits.
std::uint64_t SplitMix64(std::uint64_t& state);
double UniformUnit(std::uint64_t& state);

}  // namespace calc::filter
