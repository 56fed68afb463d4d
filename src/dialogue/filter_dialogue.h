// The main-menu entry " Расчет фильтра ВЦ, УРЧ ": the damping and filter forms,
// the design, its report in the pager and the results file, and the plot.
#pragma once

#include <string>

#include "calc/filter/synthesis.h"

namespace dialogue {

// The whole entry, given the name of the results file.  A design that makes
// no sense is explained in a red box and nothing is appended.
void RunFilterCalculation(const std::string& results_file_name);

// The damping form, then the filter form; sets the estimated pass band Fp.
void AskFilterInputs(calc::filter::FilterState& st);

// The damping form: asks for the circuit's data, shows de and waits for
// Space.  Writes Fc (the working frequency), m, n, Gs, g11, Ck, d0 and de.
void AskEquivalentDamping(calc::filter::FilterState& st);

}  // namespace dialogue
