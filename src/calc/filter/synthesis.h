// The preselector filter of the input circuit or the RF amplifier: N identical
// band-pass links with lossy resonators.  The state of one filter run, the
// design of the filter and its selectivity.  No I/O here.
#pragma once

#include <cstdint>

#include "core/real48.h"

namespace calc::filter {

using core::Real;

// One point of the frequency response that the report tabulates and the plot
// draws.
struct ResponsePoint {
  Real frequency = 0;    // Hz
  Real selectivity = 0;  // dB, relative to the signal frequency
};

// Why a design makes no sense; kNone for a usable filter.
enum class DesignFault {
  kNone,
  kCutoffAtZero,     // the lower cut-off frequency reached zero or below
  kZeroBand,         // the cut-off frequencies coincide
  kZeroDenominator,  // equal link attenuations at Fsp and Fc: N divides by zero
  kNonPositiveLog,   // the mismatch loss would take the logarithm of L <= 0
  kEndlessWidening,  // the band was widened kMaxWideningPasses times in vain
  kTooFewLinks,      // N below 1
};

// Widening passes after which the design is given up (the defaults need 15).
inline constexpr int kMaxWideningPasses = 10000;

// Everything one run of the filter calculation keeps, in working units.
struct FilterState {
  // Tuned circuit of the damping form.  Fc is first the working frequency of
  // that form and is then replaced by the signal frequency of the filter form.
  Real Fc = 0;   // Hz
  Real m = 0;    // coupling to the source (antenna or previous collector)
  Real n = 0;    // coupling to the transistor input
  Real Gs = 0;   // source conductance, S
  Real g11 = 0;  // transistor input conductance, S
  Real Ck = 0;   // circuit capacitance, F
  Real d0 = 0;   // intrinsic damping of the unloaded circuit
  Real de = 0;   // equivalent damping of the loaded circuit

  // Requirements of the filter form.
  Real dFsp = 0;            // detuning of the spurious channel, Hz
  Real Se = 0;              // selectivity required on the spurious channel, dB
  Real Se07 = 0;            // attenuation allowed at the pass-band edge, dB
  std::int16_t Nmax = 0;    // maximum number of circuits (only reported)
  Real Fstart = 0, Fend = 0, Fstep = 0;  // grid of the response table, Hz

  // Design.
  Real Fp = 0;      // estimated pass band, Hz
  Real fL = 0, fH = 0;  // cut-off frequencies, Hz
  Real Fsp = 0;     // spurious channel, Hz
  Real Fedge = 0;   // lower edge of the estimated pass band, Hz
  Real step = 0;    // widening step of the cut-off band, Hz
  Real N = 0;       // number of links (whole)
  Real A0 = 0;      // insertion loss at Fc, dB
  Real TL2 = 0, TC1 = 0, TC2 = 0;  // normalised elements of a link, s
  int passes = 0;   // widening passes the design made
  DesignFault fault = DesignFault::kNone;
  Real fault_frequency = 0;  // Hz, for kNonPositiveLog

  // Working quantities of the last link evaluation (at the frequency of that
  // call): cosh of the propagation constant a + jb, r1, r2, the impedance
  // ratio K, c and s of the attenuation, and the angle phi of the mismatch
  // loss (not rounded; the last MismatchLoss call's).
  Real a = 0, b = 0, r1 = 0, r2 = 0, K = 0, c = 0, s = 0;
  Real phi = 0;
};

// The arctangent series of the loss functions: nine terms, powers through
// exp and ln.  Near |x| = 1 it differs from the true arctangent by a few
// hundredths of a radian; the filter model is built on this series.
Real SeriesArcTan(Real x);

// Attenuation constant of one link at f (Hz), dB.  Leaves a, b, r1, r2, K, c
// and s for f in the state.
Real LinkAttenuation(FilterState& st, Real f);
// Mismatch loss of the filter at f (Hz), dB.  Leaves a, b, r1, r2, K and phi
// for f in the state.  A non-positive argument of its logarithm gives 0 dB and
// records kNonPositiveLog (the first fault found stays).
Real MismatchLoss(FilterState& st, Real f);
// Attenuation at f relative to the signal frequency, dB.
Real Selectivity(FilterState& st, Real f);

// Number of links, cut-off frequencies, insertion loss and elements from the
// requirements and de; st.fault tells whether the design makes sense.
void DesignFilter(FilterState& st);

}  // namespace calc::filter
