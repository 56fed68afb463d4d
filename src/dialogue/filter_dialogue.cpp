#include "dialogue/filter_dialogue.h"

#include <cstddef>
#include <string_view>

#include "calc/filter/filter_circuit.h"
#include "calc/filter/filter_model.h"
#include "calc/filter/filter_report.h"
#include "calc/filter/netlist.h"
#include "dialogue/plot_show.h"
#include "shell/registration.h"
#include "core/cp866.h"
#include "core/number_format.h"
#include "core/text_file.h"
#include "picture/pcx.h"
#include "shell/report.h"
#include "tui/alert.h"
#include "tui/console.h"
#include "tui/fields.h"
#include "tui/menu.h"
#include "tui/window.h"

namespace dialogue {

using namespace calc::filter;

namespace {

constexpr int kFirstRow = 5;
constexpr int kDampingColumn = 61;
constexpr int kFilterColumn = 62;

// The labels of a form at column 3 from kFirstRow down.
template <std::size_t N>
void WriteLabels(const std::array<FormField, N>& form) {
  for (std::size_t i = 0; i < N; ++i) tui::WriteAt(3, kFirstRow + static_cast<int>(i), form[i].label);
}

// Field i of a form at its row: edited, then stored in working units.  A
// value that vanishes in working units is asked again like one out of range.
void EditField(FilterState& st, const FormField& field, int column, int row) {
  if (field.integer != nullptr) {
    st.*field.integer = tui::EditInteger(column, row, field.integer_range);
    return;
  }
  do {
    st.*field.value = ToWorkingUnits(field, tui::EditReal(column, row, field.range));
  } while (!field.must_not_vanish_in.empty() && !(st.*field.value > 0));
}

}  // namespace

void AskEquivalentDamping(FilterState& st) {
  tui::MessageBox(false, 5, 3, 75, 3, "ВВОД ИСХОДНЫХ ДАННЫХ ДЛЯ РАСЧЕТА ФИЛЬТРА ВЦ или УРЧ"_cp);
  tui::TextWindow w;
  tui::OpenBox(w, 3, 8, 77, 20, 7, 0, 1, 4, "");

  tui::SetForeground(4);
  tui::WriteAt(3, 1, "Для расчета эквивалентного затухания контуров входной цепи, или "_cp);
  tui::WriteAt(3, 2, "контуров УРЧ, введите"_cp);
  tui::SetForeground(1);
  tui::WriteLine(" m, n, G_и, g11, Cк, d0"_cp);
  tui::SetForeground(0);
  tui::WriteText("  (Для магнитной антенны М=0, Gи произвольная) "_cp);
  WriteLabels(kDampingForm);

  for (std::size_t i = 0; i < kDampingForm.size(); ++i)
    EditField(st, kDampingForm[i], kDampingColumn, kFirstRow + static_cast<int>(i));
  tui::WriteLine();

  SetEquivalentDamping(st);

  tui::SetForeground(4);
  tui::WriteText("Эквивалентное затухание контуров d_e = "_cp);
  tui::WriteText(core::FormatReal(st.de, 12));
  tui::SetForeground(0);

  tui::PressSpacePrompt();
  tui::MessageBox(true, 5, 3, 75, 3, "НАЖМИТЕ КЛАВИШУ <ПРОБЕЛ> ДЛЯ ПРОДОЛЖЕНИЯ "_cp);
  tui::CloseWindow(w);
}

void AskFilterInputs(FilterState& st) {
  AskEquivalentDamping(st);

  tui::MessageBox(false, 5, 3, 75, 3, "ВВОД ИСХОДНЫХ ДАННЫХ ДЛЯ РАСЧЕТА ФИЛЬТРА ВЦ или УВЧ"_cp);
  tui::TextWindow w;
  tui::OpenBox(w, 3, 8, 77, 20, 7, 0, 1, 4, "");

  tui::SetForeground(4);
  tui::WriteAt(3, 1, "Внимание!"_cp);
  tui::WriteLine();
  tui::WriteAt(3, 2, "При слишком большой полосе пропускания фильтра возможен сбой."_cp);
  tui::WriteLine();
  tui::WriteAt(3, 3, kDesignAdvice);
  tui::WriteLine();
  tui::SetForeground(0);
  WriteLabels(kFilterForm);

  for (std::size_t i = 0; i < kFilterForm.size(); ++i)
    EditField(st, kFilterForm[i], kFilterColumn, kFirstRow + static_cast<int>(i));
  // The response table takes kMaxTablePoints points; a finer grid asks the
  // step, the last field, again.
  while (true) {
    const long long points = TablePointCount(st.Fstart, st.Fend, st.Fstep);
    if (points <= kMaxTablePoints) break;
    tui::ShowAlert({std::string("Слишком много точек в таблице: "_cp) + core::FormatInteger(points) +
                        std::string(" (не более "_cp) + core::FormatInteger(kMaxTablePoints) + ").",
                    std::string("Увеличьте шаг F_ш или сузьте диапазон от F_нач до F_кон."_cp)});
    const std::size_t last = kFilterForm.size() - 1;
    EditField(st, kFilterForm[last], kFilterColumn, kFirstRow + static_cast<int>(last));
  }

  tui::PressSpacePrompt();
  tui::MessageBox(true, 5, 3, 75, 3, "НАЖМИТЕ КЛАВИШУ <ПРОБЕЛ> ДЛЯ ПРОДОЛЖЕНИЯ "_cp);
  tui::CloseWindow(w);

  SetEstimatedPassBand(st);
}

void RunFilterCalculation(const std::string& results_file_name) {
  tui::StatusLine("                                 Расчет фильтра"_cp);
  FilterState st;
  AskFilterInputs(st);
  DesignFilter(st);
  if (st.fault != DesignFault::kNone) {
    tui::ShowAlert(DesignFaultLines(st));
    return;
  }
  const FilterResponse response = EvaluateFilter(st);
  const core::Report report = WriteFilterReport(st, response);
  // Appended to the results file of the run, shown in the pager until Esc.
  shell::PublishReport(report.screen, report.file);

  // The circuit for the default terminating resistance, as a netlist beside
  // the pictures; the plot's caption names it.
  const FilterCircuit circuit = DesignCircuit(st, DefaultTerminatingResistance(st));
  const std::string netlist_name = shell::FileBesideResults(results_file_name, "cir");
  const auto failure = core::WriteFileBytes(netlist_name, WriteSpiceNetlist(st, circuit, response.table), false);
  ShowResponsePlot(response.table, static_cast<int>(response.table.size()), results_file_name,
                   failure ? std::string() : netlist_name);
  if (failure)
    shell::ShowFileError("Не удалось записать файл"_cp, netlist_name, *failure, "Схема в этот файл не записана"_cp);
}

}  // namespace dialogue
