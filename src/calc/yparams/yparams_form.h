// The form of the Y-parameter calculation: the working frequency of the
// transistor, typed in MHz and taken in Hz.  The dialogue asks it and batch
// mode reads it (and its sweeps) from this description.
#pragma once

#include <string_view>

#include "calc/yparams/yparams_model.h"
#include "core/cp866.h"
#include "core/form_field.h"
#include "core/real48.h"

namespace calc {

// 0.01 .. 1000 MHz, 10 MHz offered unless the caller has its own.
inline constexpr core::FieldRange kWorkingFrequencyRange{0.01L, 1000, 10};

constexpr core::FormField<YParametersInputs> WorkingFrequencyField(std::string_view label) {
  return {"F", label, 2, "MHz", "Hz", 1e6L, kWorkingFrequencyRange, &YParametersInputs::F};
}

// The form of one transistor kind: its status line and its one field.
struct YParametersForm {
  std::string_view status;
  core::FormField<YParametersInputs> frequency;
};

inline constexpr YParametersForm kBipolarYForm{
    "                 Расчет У-параметров биполярного транзистора"_cp,
    WorkingFrequencyField("РАБОЧАЯ ЧАСТОТА ТРАНЗИСТОРА (СИГНАЛА), МГЦ ....................."_cp)};
inline constexpr YParametersForm kFieldEffectYForm{
    "                     Расчет У-параметров полевого транзистора"_cp,
    WorkingFrequencyField("РАБОЧАЯ ЧАСТОТА ТРАНЗИСТОРА (СИГНАЛА), МГЦ ........."_cp)};

}  // namespace calc
