// The designed filter as a circuit: N Π-section links in cascade between a
// source and a load of R0.  Each link is a series capacitor C1 between two
// nodes and, at each of them, a half shunt arm 2·L2 ‖ C2/2; so the inner
// nodes carry a whole arm L2 ‖ C2 and the two end nodes a half arm each.
// Every inductor L has a parallel loss resistance 2πf·L/de (a quality of
// 1/de at every frequency), which is the damping of the model's links; the
// netlist fixes it at Fc, a coil of quality 1/de at the working frequency.
//
// One link's cosh of the propagation constant is 1 + Z·Y/2 with Z = 1/(jωC1)
// and Y the admittance of a whole arm: its real part is the model's a and its
// imaginary part b; |Z0| / R0 = |Z| / (R0·√(r1·r2)) is the model's K.  The
// normalised elements TL2, TC1, TC2 are the values for R0 = 1.  No I/O here.
#pragma once

#include "calc/filter/synthesis.h"

namespace calc::filter {

// What batch mode accepts for R0, in Ω.
inline constexpr Real kMinTerminatingResistance = 1;
inline constexpr Real kMaxTerminatingResistance = 1e6L;

struct FilterCircuit {
  int N = 0;       // links
  Real R0 = 0;     // source and load resistance, Ω
  Real L2 = 0;     // inductance of a whole shunt arm, H
  Real C1 = 0;     // series capacitance of a link, F
  Real C2 = 0;     // capacitance of a whole shunt arm, F
  Real de = 0;     // damping: each inductor's loss conductance is de / (ωL)
};

// R0 that makes C2 the circuit capacitance Ck (F) of the damping form: TC2 / Ck.
Real DefaultTerminatingResistance(const FilterDesign& d, Real Ck);

// The elements of a designed filter for R0 (Ω).
FilterCircuit DesignCircuit(const FilterDesign& d, Real R0);

// Parallel loss resistance of an inductor L (H) at f (Hz): 2πf·L / de, Ω.
Real LossResistance(const FilterCircuit& c, Real L, Real f);

// One link of the circuit evaluated from its elements at f (Hz), in full
// precision: cosh of the propagation constant a + jb and K = |Z0| / R0.
struct CircuitLinkFigures {
  Real a = 0, b = 0, K = 0;
};
CircuitLinkFigures EvaluateLink(const FilterCircuit& c, Real f);

}  // namespace calc::filter
