// The allowable-noise-figure dialogue of the main menu: the antenna and
// modulation lists, the input window of the receiver case, the Y-parameters
// of the first transistor for a magnetic antenna, the calculation and the report.
#pragma once

#include "calc/allowable_noise/allowable_noise_model.h"

namespace dialogue {

// The antenna and modulation lists, then the input window of the case.
// Returns the case; in holds the entered values in SI units.
calc::ReceiverCase AskAllowableNoiseInputs(calc::AllowableNoiseInputs& in);

// Main-menu entry " Допустимый коэфф. шума ": dialogue, Y-parameters for the
// magnetic antenna, calculation, report.
void RunAllowableNoiseFigure();

}  // namespace dialogue
