// The main-menu entry " Расчет фильтра ВЦ, УРЧ ": the damping and filter forms,
// the design, its report and response table.
#pragma once

#include <string>
#include <vector>

#include "calc/filter/synthesis.h"
#include "core/number_read.h"

namespace calc::filter {

// What the filter form accepts and offers, in its entry units: frequencies
// kHz, selectivities dB.  A grid of more than kMaxTablePoints points (report.h)
// has its step asked again.
struct FilterFormFields {
  core::FieldRange Fc, dFsp, Se, Se07;
  core::IntegerRange Nmax;
  core::FieldRange Fstart, Fend, Fstep;
};
inline constexpr FilterFormFields kFilterForm = {
    {1, 1e6L, 10000},  // Fc
    {1, 1e6L, 7000},   // dFsp
    {20, 100, 32},     // Se
    {2, 6, 3},         // Se07
    {1, 4, 2},         // Nmax
    {1, 1e6L, 9000},   // Fstart
    {1, 1e6L, 11000},  // Fend
    {1, 1e6L, 100},    // Fstep
};

// The whole entry, given the name of the results file.  A design that makes
// no sense is explained in a red box and nothing is appended.
void RunFilterCalculation(const std::string& results_file_name);

// The damping form, then the filter form; sets the estimated pass band Fp.
void EnterFilterInputs(FilterState& st);
// The estimated pass band from the signal frequency and the damping: Fp = Fc * de.
void SetEstimatedPassBand(FilterState& st);

// What the red box says about a design fault (CP866 lines), the advice last.
std::vector<std::string> DesignFaultLines(const FilterState& st);

}  // namespace calc::filter
