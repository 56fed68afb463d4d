// The main-menu entry " Расчет фильтра ВЦ, УРЧ ": the damping and filter forms,
// the design, its report in the pager and the results file, and the plot.
#pragma once

#include <string>

#include "calc/filter/filter_inputs.h"

namespace dialogue {

// The whole entry, given the name of the results file.  A design that makes
// no sense is explained in a red box and nothing is appended.
void RunFilterCalculation(const std::string& results_file_name);

// The damping form, then the filter form.
void AskFilterInputs(calc::filter::FilterInputs& in);

// The damping form: asks for the circuit's data (F, m, n, Gs, g11, Ck, d0),
// shows its equivalent damping and waits for Space.
void AskEquivalentDamping(calc::filter::FilterInputs& in);

}  // namespace dialogue
