// The filter report: inputs, design results, the response table and a text
// chart of the response, in a screen version (shown in the pager) and a file
// version (appended to the results file); and what the red box says about a
// design that fails.  Pure lines of CP866 text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "calc/filter/filter_model.h"
#include "core/cp866.h"
#include "core/messages.h"
#include "core/report.h"

namespace calc::filter {

// The advice the filter form shows and a failed design repeats.
inline constexpr core::Msg kDesignAdvice = core::Msg::kFilterDesignAdvice;

// Both versions of the report of a designed filter, from its inputs and the
// result of its calculation.
// In a language (the same numbers in the same columns in both).
core::Report BuildFilterReport(const FilterInputs& in, const FilterResult& r,
                               core::Language language = core::Language::kRussian);
// The file version alone, line for line as BuildFilterReport(...).file.
core::Lines BuildFilterFileReport(const FilterInputs& in, const FilterResult& r,
                                  core::Language language = core::Language::kRussian);

// What the red box says about a design fault (CP866 lines) in a language, the
// advice last.
std::vector<std::string> DesignFaultLines(const FilterDesign& d, core::Language language);

}  // namespace calc::filter
