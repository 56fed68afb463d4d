// Batch mode's filter: its fields read as the filter calculation reads them,
// for the calculations that design a filter among other things.
#pragma once

#include <string_view>
#include <vector>

#include "batch/document.h"
#include "calc/filter/filter_inputs.h"

namespace batch {

// Every field of the filter's two forms and R0, the filter calculation's own
// fields (round_R0, tolerance) aside.
std::vector<std::string_view> FilterFormFields();

// Both forms and R0, read and checked as the filter calculation reads them;
// echo (when given) receives them as the document gives them.
calc::filter::FilterInputs ReadFilterInputs(const Fields& f, OutJson* echo);

}  // namespace batch
