#include "calc/filter/filter_entry.h"

#include "calc/filter/plot.h"
#include "calc/filter/report.h"
#include "core/cp866.h"
#include "shell/report.h"
#include "tui/alert.h"
#include "tui/menu.h"

namespace calc::filter {

int WriteFilterReport(FilterState& st, const std::string& results_file_name) {
  // The shell's protocol appends to the results file of the run, which is the
  // one the program passes here.
  (void)results_file_name;
  FilterReport r = BuildFilterReport(st);
  shell::PublishReportInterleaved(r.screen, r.file);
  return static_cast<int>(st.response.size());
}

void RunFilterCalculation(const std::string& results_file_name) {
  tui::StatusLine("                                 Расчет фильтра"_cp);
  FilterState st;
  EnterFilterInputs(st);
  DesignFilter(st);
  if (st.fault != DesignFault::kNone) {
    tui::ShowAlert(DesignFaultLines(st));
    return;
  }
  const int count = WriteFilterReport(st, results_file_name);
  ShowResponsePlot(st.response, count, results_file_name);
}

}  // namespace calc::filter
