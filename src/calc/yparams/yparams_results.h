// The quantities of the Y-parameter calculation, described once for every
// face that writes them (batch mode's JSON, the Python module): the working
// frequency, the four admittances, and the bipolar model's quantities or the
// field-effect transistor's angular frequency.  The bipolar model's
// quantities are also a part of the real noise figure's results.
#pragma once

#include <array>

#include "calc/yparams/yparams_model.h"
#include "core/result_field.h"

namespace calc {

// The quantities of the bipolar model as fields of a result that holds them:
// model(r) gives them, or nullptr when r has none (a field-effect transistor).
template <typename Result, const BipolarQuantities* (*model)(const Result&)>
constexpr std::array<core::ResultField<Result>, 8> BipolarQuantityFields() {
  using Q = BipolarQuantities;
  return {{
      {"alpha", "", nullptr, &core::InPart<model, &Q::alpha>},
      {"r_b", "Ω", nullptr, &core::InPart<model, &Q::r_b>},
      {"r_e", "Ω", nullptr, &core::InPart<model, &Q::r_e>},
      {"R_eq", "Ω", nullptr, &core::InPart<model, &Q::R_eq>},
      {"f_S", "Hz", nullptr, &core::InPart<model, &Q::f_S>},
      {"xi", "", nullptr, &core::InPart<model, &Q::xi>},
      {"nu", "", nullptr, &core::InPart<model, &Q::nu>},
      {"D", "", nullptr, &core::InPart<model, &Q::D>},
  }};
}

namespace yparams_results {

using R = YParametersResult;

inline const BipolarQuantities* BipolarModel(const R& r) { return r.inputs.Bipolar() ? &r.q : nullptr; }
inline const R* FieldEffect(const R& r) { return r.inputs.Bipolar() ? nullptr : &r; }

inline constexpr std::array<core::ResultField<R>, 9> kAdmittances = {{
    {"F", "Hz", nullptr, &core::Within<&R::inputs, &YParametersInputs::F>},
    {"g11", "S", nullptr, &core::Within<&R::y, &YParameters::g11>},
    {"b11", "S", nullptr, &core::Within<&R::y, &YParameters::b11>},
    {"g21", "S", nullptr, &core::Within<&R::y, &YParameters::g21>},
    {"b21", "S", nullptr, &core::Within<&R::y, &YParameters::b21>},
    {"g12", "S", nullptr, &core::Within<&R::y, &YParameters::g12>},
    {"b12", "S", nullptr, &core::Within<&R::y, &YParameters::b12>},
    {"g22", "S", nullptr, &core::Within<&R::y, &YParameters::g22>},
    {"b22", "S", nullptr, &core::Within<&R::y, &YParameters::b22>},
}};
inline constexpr std::array<core::ResultField<R>, 1> kAngularFrequency = {{
    {"omega", "1/s", nullptr, &core::InPart<FieldEffect, &R::omega>},
}};

}  // namespace yparams_results

// In the order batch mode writes them.
inline constexpr auto kYParametersResults = core::JoinFields(
    yparams_results::kAdmittances, BipolarQuantityFields<YParametersResult, yparams_results::BipolarModel>(),
    yparams_results::kAngularFrequency);

}  // namespace calc
