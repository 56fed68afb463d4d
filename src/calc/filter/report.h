// The filter report: inputs, design results, the response table and a text
// chart of the response, in a screen version (shown in the pager) and a file
// version (appended to the results file).
#pragma once

#include <string>
#include <vector>

#include "calc/filter/synthesis.h"

namespace calc::filter {

// Most points the response table takes; the filter form asks the frequency
// step again when the grid would have more.
inline constexpr long long kMaxTablePoints = 1000;

// Points of the response grid Fstart, Fstart + Fstep, ...: Round((Fend -
// Fstart) / Fstep) + 2 -- one more than the steps up to Fend; 0 or less when
// Fend lies far enough below Fstart.  A step that is not above 0 gives 1.
long long TablePointCount(Real Fstart, Real Fend, Real Fstep);

// Voltage transfer of the whole filter at the signal frequency, from the
// insertion loss A0 in dB: 10^(-A0 / 20).
Real TransferCoefficient(Real A0);

struct FilterReport {
  std::vector<std::string> screen;  // CP866 lines of work.tmp
  std::vector<std::string> file;    // CP866 lines for the results file
};

// Both versions of the report of a designed filter.  Evaluates the
// selectivity (which moves the working quantities of st) and fills
// st.response with the table points, at most kMaxTablePoints.
FilterReport BuildFilterReport(FilterState& st);

// Builds the report, appends the file version to the results file and writes
// work.tmp before the pager shows it; returns after the pager is left.  The
// result is the number of table points, st.response.size(), for the plot.
int WriteFilterReport(FilterState& st, const std::string& results_file_name);

}  // namespace calc::filter
