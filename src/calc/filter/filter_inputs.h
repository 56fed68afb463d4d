// What the preselector filter is designed from: the tuned circuit of the
// damping form and the requirements of the filter form, in working units.
#pragma once

#include <cstdint>
#include <optional>

#include "core/real48.h"

namespace calc::filter {

using core::Real;

struct FilterInputs {
  // The damping form: the tuned circuit and what loads it.
  Real F = 0;    // working frequency of the circuit, Hz
  Real m = 0;    // coupling to the source (antenna or previous collector)
  Real n = 0;    // coupling to the transistor input
  Real Gs = 0;   // source conductance, S
  Real g11 = 0;  // transistor input conductance, S
  Real Ck = 0;   // circuit capacitance, F
  Real d0 = 0;   // intrinsic damping of the unloaded circuit

  // The filter form: the requirements and the grid of the response table.
  Real Fc = 0;                           // signal frequency, Hz
  Real dFsp = 0;                         // detuning of the spurious channel, Hz
  Real Se = 0;                           // selectivity required on the spurious channel, dB
  Real Se07 = 0;                         // attenuation allowed at the pass-band edge, dB
  std::int16_t Nmax = 0;                 // maximum number of circuits (only reported)
  Real Fstart = 0, Fend = 0, Fstep = 0;  // grid of the response table, Hz

  // The source and load resistance of the circuit, Ω; without it the one
  // that makes C2 the circuit capacitance Ck.
  std::optional<Real> R0;
};

}  // namespace calc::filter
