// The noise budget of a receiver's front end: the preselector filter, then
// the input stage, then (optionally) the rest of the receiver, cascaded by
// Friis's formula and set against the allowable noise figure of the receiver
// case.  Each stage's figures come from its own calculation: the filter's
// loss at Fc, the input stage's real noise figure, the allowable noise figure.
// Pure numbers; no I/O here.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "calc/allowable_noise/allowable_noise_model.h"
#include "calc/filter/filter_inputs.h"
#include "calc/filter/filter_model.h"
#include "calc/real_noise/real_noise_model.h"
#include "calc/yparams/yparams_model.h"
#include "core/real48.h"

namespace calc::budget {

using core::Real;

// Which noise figure of the real-noise calculation the input stage is built
// for: K0 with the entered couplings, or K1, K2, K3 of its optimal couplings
// (a bipolar stage has K1 and K3, a field-effect one K1 and K2).
enum class StageFigure { kK0, kK1, kK2, kK3 };

// The most the stages' working frequencies may lie apart, relative to the
// filter's signal frequency.
inline constexpr Real kFrequencyTolerance = 0.01L;

struct BudgetInputs {
  AllowableNoiseInputs receiver;
  filter::FilterInputs filter;
  RealNoiseInputs stage;
  StageFigure figure = StageFigure::kK0;
  // The rest of the receiver after the input stage, in dB; none: the input
  // stage is the last.
  std::optional<Real> rest_NF_dB;
  Real rest_gain_dB = 0;
};

// One stage of the cascade: its noise figure and power gain, as ratios.
struct Stage {
  std::string name;
  Real F = 1;  // noise figure, times
  Real G = 1;  // power gain, times
};

enum class BudgetFault {
  kNone,
  kFilterNotDesigned,   // the filter's design makes no sense (filter.design.fault)
  kStageImpossible,     // the transistor's data make the input stage impossible (stage.impossible)
  kNoStageFigure,       // the chosen K is not one this stage has (K0 without a source, K2 of a bipolar stage)
  kNoStageGain,         // g11 or g22 of the transistor not above 0: no available gain
  kReceiverImpossible,  // the allowable noise figure cannot be calculated
  kNoAllowableFigure,   // D cannot be reached: no noise figure is allowable
};

struct BudgetResult {
  BudgetFault fault = BudgetFault::kNone;
  filter::FilterResult filter;
  RealNoiseResult stage;
  YParametersResult stage_y;
  AllowableNoiseResult receiver;
  std::vector<Stage> stages;  // filter, input stage, the rest when given
  Real F_cascade = 0;         // times
  Real NF_cascade_dB = 0;
  Real Nadm_dB = 0;    // allowable noise figure, dB
  Real margin_dB = 0;  // Nadm_dB - NF_cascade_dB
};

// The noise figure of a cascade of stages (Friis): F1 + (F2 - 1)/G1 + ...
Real CascadeNoiseFigure(const std::vector<Stage>& stages);

// The available power gain of a transistor from its Y-parameters with input
// and output conjugately matched and the feedback y12 neglected:
// |y21|² / (4·g11·g22); nullopt where g11 or g22 is not above 0.
std::optional<Real> AvailableGain(const YParameters& y);

// The whole budget: the three calculations, the stages and their cascade,
// the allowable noise figure and the margin.
BudgetResult Calculate(const BudgetInputs& in);

// dB of a power ratio, and back.
Real Db(Real ratio);
Real FromDb(Real db);

// The verdict on a budget, plain English: whether the front end meets its
// allowable noise figure, and by how much it misses it.
std::string Verdict(const BudgetResult& r);

}  // namespace calc::budget
