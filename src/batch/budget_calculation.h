// Batch mode's noise budget of a front end (calc/budget).
#pragma once

#include <string_view>

#include "batch/calculations.h"
#include "batch/document.h"

namespace batch {

inline constexpr std::string_view kNoiseBudget = "noise-budget";

// Its fields besides the three parts: the input stage's figure (K0 .. K3),
// and the rest of the receiver after the input stage.
inline constexpr std::string_view kBudgetReceiver = "receiver", kBudgetFilter = "filter", kBudgetStage = "stage",
                                  kBudgetFigure = "K", kRestNF = "rest_NF", kRestGain = "rest_gain";
inline constexpr std::string_view kBudgetFigures[] = {"K0", "K1", "K2", "K3"};
inline constexpr core::FieldRange kRestNFRange{0, 40, 10};
inline constexpr core::FieldRange kRestGainRange{-40, 100, 0};

// The runner: the document's receiver, filter and stage, cascaded.
Outcome RunBudget(const Fields& f, const Needs& needs);

}  // namespace batch
