// The report of the allowable noise figure: the inputs of the case in the
// units of their labels, the noise bandwidth and the allowable noise figure in
// times and decibels.  Pure lines of CP866 text.
#pragma once

#include "calc/allowable_noise/allowable_noise_model.h"
#include "core/report.h"

namespace calc {

// Both versions of the report; the title is the case's (CaseTitle).
core::Report BuildAllowableNoiseReport(ReceiverCase receiver_case, const AllowableNoiseInputs& in,
                                       const AllowableNoiseFigure& r);
// The report of a calculation that was computed.
// In a language (the same numbers in the same columns in both).
core::Report BuildAllowableNoiseReport(const AllowableNoiseResult& r,
                                       core::Language language = core::Language::kRussian);

}  // namespace calc
