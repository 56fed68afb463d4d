// The Y-parameter calculation of the main menu: the transistor kind, the
// working frequency, the transistor, the admittances and their report.  The
// allowable-noise calculation runs it without a report to get the input
// conductance of its transistor.
#pragma once

#include "calc/yparams/yparams_form.h"
#include "calc/yparams/yparams_model.h"
#include "core/real48.h"

namespace dialogue {

// Main-menu entry " У-параметры ": asks the transistor kind and runs the
// matching calculation below.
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

// The two branches, with the same arguments and results.
bool RunBipolarYParameters(bool show_report, calc::YParameters& y, core::Real& working_frequency,
                           core::Real default_frequency_mhz = calc::kWorkingFrequencyRange.default_value);
bool RunFieldEffectYParameters(bool show_report, calc::YParameters& y, core::Real& working_frequency,
                               core::Real default_frequency_mhz = calc::kWorkingFrequencyRange.default_value);

}  // namespace dialogue
