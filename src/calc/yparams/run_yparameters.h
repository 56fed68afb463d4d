// The Y-parameter calculation of the main menu: the transistor kind, the
// working frequency, the transistor, the admittances and their report.  The
// allowable-noise calculation runs it without a report to get the input
// conductance of its transistor.
#pragma once

#include "calc/yparams/yparameters.h"
#include "core/real48.h"

namespace calc {

// The working frequency field offers 10 MHz unless the caller has its own,
// and takes 0.01 .. 1000 MHz.
inline constexpr core::Real kDefaultWorkingFrequencyMHz = 10;
inline constexpr core::Real kWorkingFrequencyMinMHz = 0.01L, kWorkingFrequencyMaxMHz = 1000;

// Asks the transistor kind and runs the matching calculation below.
//
// On true, y holds the eight admittances and workingFrequency the frequency
// entered in the form, in Hz, whatever the caller had there before; with
// showReport the report has been shown and appended to the results file.
// On false the chosen transistor's data made the calculation impossible (a
// figure the model divides by is zero): the user has been told in a red box,
// nothing was written, and y and workingFrequency are as the caller left them.
bool RunYParameters(bool showReport, YParameters& y, core::Real& workingFrequency,
                    core::Real defaultFrequencyMHz = kDefaultWorkingFrequencyMHz);

// The two branches, with the same arguments and results.
bool ComputeBipolarYParameters(bool showReport, YParameters& y, core::Real& workingFrequency,
                               core::Real defaultFrequencyMHz = kDefaultWorkingFrequencyMHz);
bool ComputeFieldEffectYParameters(bool showReport, YParameters& y, core::Real& workingFrequency,
                                   core::Real defaultFrequencyMHz = kDefaultWorkingFrequencyMHz);

}  // namespace calc
