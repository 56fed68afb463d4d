// The real-noise reports: input data, the transistor, the noise figures with
// their coupling coefficients; for the bipolar stage the figures once more with
// the internal feedback taken into account.  Pure lines of CP866 text.
#pragma once

#include "calc/real_noise/real_noise_model.h"
#include "catalogue/transistor.h"
#include "core/messages.h"
#include "core/report.h"

namespace calc {

core::Report BuildBipolarNoiseReport(const RealNoiseInputs& in, const catalogue::BipolarTransistor& t,
                                     const BipolarNoiseResults& r);
core::Report BuildFieldEffectNoiseReport(const RealNoiseInputs& in, const catalogue::FieldEffectTransistor& t,
                                         const FieldEffectNoiseResults& r);
// The report of a calculation, by its transistor's kind (the result computed).
// In a language (the same numbers in the same columns in both).
core::Report BuildRealNoiseReport(const RealNoiseResult& r, core::Language language = core::Language::kRussian);

}  // namespace calc
