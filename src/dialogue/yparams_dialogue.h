// The Y-parameter calculation of the main menu: the transistor kind, the
// working frequency, the transistor, the admittances and their report.  The
// allowable-noise calculation asks the same inputs for the transistor that
// loads a magnetic antenna.
#pragma once

#include "calc/yparams/yparams_form.h"
#include "calc/yparams/yparams_model.h"
#include "core/real48.h"

namespace dialogue {

// The transistor kind, the working-frequency form of that kind (offering
// default_frequency_mhz) and the transistor: the inputs of a calculation.
calc::YParametersInputs AskYParametersInputs(
    core::Real default_frequency_mhz = calc::kWorkingFrequencyRange.default_value);

// Main-menu entry " У-параметры ": asks the inputs above and calculates.
//
// On true, y holds the eight admittances and working_frequency the frequency
// entered in the form, in Hz, whatever the caller had there before; with
// show_report the report has been shown and appended to the results file.
// On false the chosen transistor's data made the calculation impossible (a
// figure the model divides by is zero): the user has been told in a red box,
// nothing was written, and y and working_frequency are as the caller left them.
// The frequency field offers default_frequency_mhz.
bool RunYParameters(bool show_report, calc::YParameters& y, core::Real& working_frequency,
                    core::Real default_frequency_mhz = calc::kWorkingFrequencyRange.default_value);

}  // namespace dialogue
