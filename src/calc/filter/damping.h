// Equivalent damping of a tuned circuit of the input circuit or the RF
// amplifier, loaded by the source through m and by the transistor through n.
#pragma once

#include "calc/filter/synthesis.h"
#include "core/number_read.h"

namespace calc::filter {

// What the damping form accepts and offers, in its entry units: F kHz, Ck pF,
// conductances S.  A capacitance so small that it vanishes in farads is
// refused as well.
struct DampingFormFields {
  core::FieldRange F, m, n, Gs, g11, Ck, d0;
};
inline constexpr DampingFormFields kDampingForm = {
    {0, 1e8L, 10000, true},  // F, above 0
    {0, 1, 0.1L},            // m
    {0, 1, 0.1L},            // n
    {1e-14L, 1000, 0.025L},  // Gs
    {1e-12L, 1000, 0.004L},  // g11
    {0, 1e19L, 60, true},    // Ck, above 0
    {1e-12L, 1000, 0.01L},   // d0
};

// de = d0 + rho * (m^2 * Gs + n^2 * g11), rho = 1 / (2 pi F Ck): F in Hz, Ck in
// F, conductances in S; rounded as stored.  F and Ck must be above 0.
Real EquivalentDamping(Real F, Real m, Real n, Real Gs, Real g11, Real Ck, Real d0);

// The damping form: asks for the circuit's data, shows de and waits for
// Space.  Writes Fc (the working frequency), m, n, Gs, g11, Ck, d0 and de.
void ComputeEquivalentDamping(FilterState& st);

}  // namespace calc::filter
