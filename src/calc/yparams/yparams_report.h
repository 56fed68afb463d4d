// The Y-parameter reports: a boxed table of the transistor, the working
// frequency, the transistor's data and the four admittances G + jB in mS.
// Pure functions from inputs and results to lines of CP866 text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "calc/yparams/yparams_model.h"
#include "catalogue/transistor.h"
#include "core/messages.h"
#include "core/real48.h"
#include "core/report.h"

namespace calc {

// F is the working frequency in Hz; the transistor is in working units.
core::Report BuildBipolarYReport(const YParameters& y, core::Real F, const catalogue::BipolarTransistor& t);
core::Report BuildFieldEffectYReport(const YParameters& y, core::Real F, const catalogue::FieldEffectTransistor& t);
// The report of a calculation, by its transistor's kind (the result computed).
// In a language (the same numbers in the same columns in both).
core::Report BuildYParametersReport(const YParametersResult& r, core::Language language = core::Language::kRussian);

// The red box's lines when a transistor's data make a calculation
// impossible: the transistor's name and the figure a model reported, in a
// language.
std::vector<std::string> ImpossibleCalculationLines(std::string_view name, core::Refusal figure,
                                                    core::Language language);

}  // namespace calc
