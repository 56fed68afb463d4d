// The quantities of the real noise figure, described once for every face
// that writes them (batch mode's JSON, the Python module): the working
// frequency, the noise figures with their couplings, and the stage's
// quantities behind them -- a table for each kind of transistor, whose
// figures stand in different records of the result.
#pragma once

#include <array>
#include <span>

#include "calc/real_noise/real_noise_model.h"
#include "calc/yparams/yparams_results.h"
#include "core/result_field.h"

namespace calc {

namespace real_noise_results {

using R = RealNoiseResult;
using B = BipolarNoiseResults;
using S = BipolarStageQuantities;
using FE = FieldEffectNoiseResults;
using core::InPart;
using core::ResultValue;

inline const B* BipolarFigures(const R& r) { return r.inputs.Bipolar() ? &r.bipolar : nullptr; }
inline const S* BipolarStage(const R& r) { return r.inputs.Bipolar() ? &r.bipolar.q : nullptr; }
inline const BipolarQuantities* BipolarModel(const R& r) { return r.inputs.Bipolar() ? &r.bipolar.q.model : nullptr; }
inline const FE* FieldEffectFigures(const R& r) { return r.inputs.Bipolar() ? nullptr : &r.field_effect; }

// K0 of the bipolar stage, or why it has none.
inline ResultValue BipolarK0(const R& r) {
  using Status = B::K0Status;
  switch (r.bipolar.K0_status) {
    case Status::kComputed: return ResultValue::Of(r.bipolar.K0);
    case Status::kNoSource: return ResultValue::None("no source: G_i = 0");
    case Status::kSourceTooWeak: return ResultValue::None("source too weak: G1 = M^2 G_i / N^2 rounds to 0");
    case Status::kBeyondRange: break;
  }
  return ResultValue::None("beyond the range of a stored real");
}

inline constexpr std::array<core::ResultField<R>, 12> kBipolarFigures = {{
    {"F", "Hz", nullptr, &core::Within<&R::inputs, &RealNoiseInputs::F>},
    {"K0", "", nullptr, BipolarK0},
    {"K1", "", nullptr, &InPart<BipolarFigures, &B::K1>},
    {"N1", "", nullptr, &InPart<BipolarFigures, &B::N1>},
    {"M1", "", nullptr, &InPart<BipolarFigures, &B::M1>},
    {"K2", "", nullptr, &InPart<BipolarFigures, &B::K2>},
    {"N2", "", nullptr, &InPart<BipolarFigures, &B::N2>},
    {"M2", "", nullptr, &InPart<BipolarFigures, &B::M2>},
    {"K3", "", nullptr, &InPart<BipolarFigures, &B::K3>},
    {"N3", "", nullptr, &InPart<BipolarFigures, &B::N3>},
    {"M3", "", nullptr, &InPart<BipolarFigures, &B::M3>},
    {"Koc", "", nullptr, &InPart<BipolarFigures, &B::Koc>},
}};
inline constexpr std::array<core::ResultField<R>, 11> kBipolarStage = {{
    {"g11", "S", nullptr, &InPart<BipolarStage, &S::g11>},
    {"b11", "S", nullptr, &InPart<BipolarStage, &S::b11>},
    {"g21", "S", nullptr, &InPart<BipolarStage, &S::g21>},
    {"b21", "S", nullptr, &InPart<BipolarStage, &S::b21>},
    {"c", "S", nullptr, &InPart<BipolarStage, &S::c>},
    {"G1", "S", nullptr, &InPart<BipolarStage, &S::G1>},
    {"G2", "S", nullptr, &InPart<BipolarStage, &S::G2>},
    {"g_b", "S", nullptr, &InPart<BipolarStage, &S::g_b>},
    {"R_n", "Ω", nullptr, &InPart<BipolarStage, &S::R_n>},
    {"G_sum", "S", nullptr, &InPart<BipolarStage, &S::G_sum>},
    {"G_opt", "S", nullptr, &InPart<BipolarStage, &S::G_opt>},
}};

// A bipolar stage: the figures, the quantities of the transistor's model at
// the working frequency and operating current, the stage's quantities.
inline constexpr auto kBipolarRealNoiseResults =
    core::JoinFields(kBipolarFigures, BipolarQuantityFields<R, BipolarModel>(), kBipolarStage);

// A field-effect stage: the figures, then the stage's quantities.
inline constexpr std::array<core::ResultField<R>, 15> kFieldEffectRealNoiseResults = {{
    {"F", "Hz", nullptr, &core::Within<&R::inputs, &RealNoiseInputs::F>},
    {"K0", "", nullptr, &InPart<FieldEffectFigures, &FE::K0>},
    {"K1", "", nullptr, &InPart<FieldEffectFigures, &FE::K1>},
    {"N1", "", nullptr, &InPart<FieldEffectFigures, &FE::N1>},
    {"M1", "", nullptr, &InPart<FieldEffectFigures, &FE::M1>},
    {"K2", "", nullptr, &InPart<FieldEffectFigures, &FE::K2>},
    {"N2", "", nullptr, &InPart<FieldEffectFigures, &FE::N2>},
    {"M2", "", nullptr, &InPart<FieldEffectFigures, &FE::M2>},
    {"omega", "1/s", nullptr, &InPart<FieldEffectFigures, &FE::omega>},
    {"g11", "S", nullptr, &InPart<FieldEffectFigures, &FE::g11>},
    {"g21", "S", nullptr, &InPart<FieldEffectFigures, &FE::g21>},
    {"G1", "S", nullptr, &InPart<FieldEffectFigures, &FE::G1>},
    {"G2", "S", nullptr, &InPart<FieldEffectFigures, &FE::G2>},
    {"R_n", "Ω", nullptr, &InPart<FieldEffectFigures, &FE::R_n>},
    {"G_sum", "S", nullptr, &InPart<FieldEffectFigures, &FE::G_sum>},
}};

}  // namespace real_noise_results

using real_noise_results::kBipolarRealNoiseResults;
using real_noise_results::kFieldEffectRealNoiseResults;

// The table of the inputs' kind of transistor.
inline std::span<const core::ResultField<RealNoiseResult>> RealNoiseResults(catalogue::TransistorKind kind) {
  if (kind == catalogue::TransistorKind::kBipolar) return kBipolarRealNoiseResults;
  return kFieldEffectRealNoiseResults;
}

}  // namespace calc
