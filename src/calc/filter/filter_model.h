// The preselector filter's whole calculation, from the two forms' inputs:
// the equivalent damping of the tuned circuit, the design (synthesis.h), what
// the report of a designed filter prints -- its figures, response table and
// chart -- and its circuit; and the quantities of the result described once
// for batch mode.  No I/O here.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "calc/filter/filter_circuit.h"
#include "calc/filter/filter_inputs.h"
#include "calc/filter/synthesis.h"
#include "core/result_field.h"

namespace calc::filter {

// Most points the response table takes.
inline constexpr long long kMaxTablePoints = 1000;

// Points of the response grid Fstart, Fstart + Fstep, ...: Round((Fend -
// Fstart) / Fstep) + 2 -- one more than the steps up to Fend; 0 or less when
// Fend lies far enough below Fstart.  A step that is not above 0 gives 1.
long long TablePointCount(Real Fstart, Real Fend, Real Fstep);

// de = d0 + rho * (m^2 * Gs + n^2 * g11), rho = 1 / (2 pi F Ck): F in Hz, Ck in
// F, conductances in S; rounded as stored.  F and Ck must be above 0.
Real EquivalentDamping(Real F, Real m, Real n, Real Gs, Real g11, Real Ck, Real d0);
// The equivalent damping of the damping form's circuit.
Real EquivalentDamping(const FilterInputs& in);

// Voltage transfer of the whole filter at the signal frequency, from the
// insertion loss A0 in dB: 10^(-A0 / 20).
Real TransferCoefficient(Real A0);

// The insertion loss and the selectivity at the edge of the estimated pass
// band (Fedge, not fL) and on the spurious channel, with that A0.
struct LossFigures {
  Real A0 = 0;          // dB
  Real S_edge = 0;      // dB
  Real S_spurious = 0;  // dB
};

// Rows of the text chart of the response.
inline constexpr int kChartRows = 41;

// What the report of a designed filter prints besides the inputs and the
// design.
struct FilterResponse {
  // With the A0 the design loop left (the screen version of the report) ...
  LossFigures designed;
  // ... and with A0 evaluated once more at the final cut-off frequencies (the
  // file version, batch mode, the table and the chart).  The two agree but
  // for the last digits.
  LossFigures evaluated;
  Real K = 0;  // characteristic impedance: K at the signal frequency
  // The response table over the user's grid, at most kMaxTablePoints points,
  // in grid order; the plot draws it.
  std::vector<ResponsePoint> table;
  // The chart: kChartRows points from Fstart toward Fend in steps of
  // (Fend - Fstart) / kChartRows, and its full scale, the larger of the
  // selectivities at Fstart and at Fend.
  std::vector<ResponsePoint> chart;
  Real chart_full_scale = 0;
};

// Evaluates a designed filter (d.fault == kNone) over the grid of in.
FilterResponse EvaluateFilter(const FilterInputs& in, const FilterDesign& d);

// One calculation of the filter.  A design that makes no sense has its fault
// and nothing else.
struct FilterResult {
  FilterDesign design;
  FilterResponse response;
  FilterCircuit circuit;  // for the inputs' R0 or the default one
  // What stands in the way of building it as designed: parts outside what
  // is commonly built, more links than N_max (parts.h: DesignWarnings).
  std::vector<std::string> warnings;

  bool Designed() const { return design.fault == DesignFault::kNone; }
};

// The equivalent damping, the design, its evaluation and its circuit.
FilterResult Calculate(const FilterInputs& in);

// The quantities of a designed filter as batch mode writes them, in three
// runs: those of the design up to its widening step (the passes it made
// follow them as a whole number), those of its losses, elements and circuit,
// and the loss of an arm's inductor, a parallel resistance 2πf·L/de given at
// Fc and a quality of 1/de.
using FilterResultField = core::ResultField<FilterResult>;
std::span<const FilterResultField> DesignResults();
std::span<const FilterResultField> CircuitResults();
std::span<const FilterResultField> InductorLossResults();

}  // namespace calc::filter
