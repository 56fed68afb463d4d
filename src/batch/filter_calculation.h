// Batch mode's filter: its fields read as the filter calculation reads them,
// for the calculations that design a filter among other things.
#pragma once

#include <string_view>
#include <vector>

#include "batch/document.h"
#include "calc/filter/filter_inputs.h"

namespace batch {

// The filter calculation's own fields: R0 rounded with the other parts, and
// a production run of parts within their tolerances (in percent, runs, the
// seed of its random numbers).
inline constexpr std::string_view kRoundR0 = "round_R0", kTolerance = "tolerance";
inline constexpr core::FieldRange kTolerancePercentRange{0, 50, 5};
inline constexpr core::IntegerRange kToleranceRunsRange{1, 10000, 1000};
inline constexpr core::IntegerRange kToleranceSeedRange{0, 32767, 1};

// Every field of the filter's two forms and R0, the filter calculation's own
// fields (round_R0, tolerance) aside.
std::vector<std::string_view> FilterFormFields();

// Both forms and R0, read and checked as the filter calculation reads them;
// echo (when given) receives them as the document gives them.
calc::filter::FilterInputs ReadFilterInputs(const Fields& f, OutJson* echo);

}  // namespace batch
