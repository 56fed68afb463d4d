// Batch mode's noise budget of a front end (calc/budget).
#pragma once

#include <string_view>

#include "batch/calculations.h"
#include "batch/document.h"

namespace batch {

inline constexpr std::string_view kNoiseBudget = "noise-budget";

// The runner: the document's receiver, filter and stage, cascaded.
Outcome RunBudget(const Fields& f, const Needs& needs);

}  // namespace batch
