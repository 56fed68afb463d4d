// The real-noise reports: input data, the transistor, the noise figures with
// their coupling coefficients; for the bipolar stage the figures once more with
// the internal feedback taken into account.  Pure lines of CP866 text.
#pragma once

#include "calc/real_noise/real_noise_model.h"
#include "catalogue/transistor.h"
#include "core/report.h"

namespace calc {

core::Report WriteBipolarNoiseReport(const RealNoiseInputs& in, const catalogue::BipolarTransistor& t,
                                     const BipolarNoiseResults& r);
core::Report WriteFieldEffectNoiseReport(const RealNoiseInputs& in, const catalogue::FieldEffectTransistor& t,
                                         const FieldEffectNoiseResults& r);

}  // namespace calc
