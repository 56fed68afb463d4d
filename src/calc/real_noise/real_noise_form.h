// The input-circuit forms of the real noise figure, described once for the
// dialogue and for batch mode: M, N, Gи (S), Go (S), F (typed in MHz, taken
// in Hz), and for the bipolar stage Iк (mA); the fields on every second row
// from row 2.
#pragma once

#include <span>

#include "calc/real_noise/real_noise_model.h"
#include "core/form_field.h"

namespace calc {

using RealNoiseField = core::FormField<RealNoiseInputs>;

std::span<const RealNoiseField> BipolarRealNoiseForm();
std::span<const RealNoiseField> FieldEffectRealNoiseForm();

}  // namespace calc
