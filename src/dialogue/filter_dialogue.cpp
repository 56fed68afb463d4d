#include "dialogue/filter_dialogue.h"

#include <span>
#include <string_view>

#include "calc/filter/filter_form.h"
#include "calc/filter/filter_model.h"
#include "calc/filter/filter_report.h"
#include "calc/filter/netlist.h"
#include "core/cp866.h"
#include "core/messages.h"
#include "core/number_format.h"
#include "core/text_file.h"
#include "dialogue/plot_show.h"
#include "shell/registration.h"
#include "shell/report.h"
#include "tui/alert.h"
#include "tui/console.h"
#include "tui/fields.h"
#include "tui/menu.h"
#include "tui/window.h"

namespace dialogue {

using namespace calc::filter;

namespace {

constexpr int kDampingColumn = 61;
constexpr int kFilterColumn = 62;

// The labels of a form at column 3, each on its field's row.
void WriteLabels(std::span<const FilterField> form) {
  for (const FilterField& field : form) tui::WriteAt(3, field.row, core::Tr(field.label));
}

// A field of a form at its row: edited, then stored in working units.  A
// value that vanishes in working units is asked again like one out of range.
void EditField(FilterInputs& in, const FilterField& field, int column) {
  if (field.kind() == FilterField::Kind::kInteger) {
    in.*field.integer = tui::EditInteger(column, field.row, field.integer_range);
    return;
  }
  do {
    in.*field.value = field.Working(tui::EditReal(column, field.row, field.range));
  } while (field.Vanishes(in.*field.value));
}

}  // namespace

void AskEquivalentDamping(FilterInputs& in) {
  tui::MessageBox(false, 5, 3, 75, 3, core::Tr("ВВОД ИСХОДНЫХ ДАННЫХ ДЛЯ РАСЧЕТА ФИЛЬТРА ВЦ или УРЧ"_cp));
  tui::TextWindow w;
  tui::OpenBox(w, 3, 8, 77, 20, 7, 0, 1, 4, "");

  tui::SetForeground(4);
  tui::WriteAt(3, 1, core::Tr("Для расчета эквивалентного затухания контуров входной цепи, или "_cp));
  tui::WriteAt(3, 2, core::Tr("контуров УРЧ, введите"_cp));
  tui::SetForeground(1);
  tui::WriteLine(core::Tr(" m, n, G_и, g11, Cк, d0"_cp));
  tui::SetForeground(0);
  tui::WriteText(core::Tr("  (Для магнитной антенны М=0, Gи произвольная) "_cp));
  WriteLabels(kDampingForm);

  for (const FilterField& field : kDampingForm) EditField(in, field, kDampingColumn);
  tui::WriteLine();

  tui::SetForeground(4);
  tui::WriteText(core::Tr("Эквивалентное затухание контуров d_e = "_cp));
  tui::WriteText(core::FormatReal(EquivalentDamping(in), 12));
  tui::SetForeground(0);

  tui::PressSpacePrompt();
  tui::MessageBox(true, 5, 3, 75, 3, core::Tr("НАЖМИТЕ КЛАВИШУ <ПРОБЕЛ> ДЛЯ ПРОДОЛЖЕНИЯ "_cp));
  tui::CloseWindow(w);
}

void AskFilterInputs(FilterInputs& in) {
  AskEquivalentDamping(in);

  tui::MessageBox(false, 5, 3, 75, 3, core::Tr("ВВОД ИСХОДНЫХ ДАННЫХ ДЛЯ РАСЧЕТА ФИЛЬТРА ВЦ или УВЧ"_cp));
  tui::TextWindow w;
  tui::OpenBox(w, 3, 8, 77, 20, 7, 0, 1, 4, "");

  tui::SetForeground(4);
  tui::WriteAt(3, 1, core::Tr("Внимание!"_cp));
  tui::WriteLine();
  tui::WriteAt(3, 2, core::Tr("При слишком большой полосе пропускания фильтра возможен сбой."_cp));
  tui::WriteLine();
  tui::WriteAt(3, 3, core::Text(kDesignAdvice));
  tui::WriteLine();
  tui::SetForeground(0);
  WriteLabels(kFilterForm);

  for (const FilterField& field : kFilterForm) EditField(in, field, kFilterColumn);
  // The response table takes kMaxTablePoints points; a finer grid asks the
  // step, the last field, again.
  while (true) {
    const long long points = TablePointCount(in.Fstart, in.Fend, in.Fstep);
    if (points <= kMaxTablePoints) break;
    tui::ShowAlert({std::string(core::Tr("Слишком много точек в таблице: "_cp)) + core::FormatInteger(points) +
                        std::string(core::Tr(" (не более "_cp)) + core::FormatInteger(kMaxTablePoints) + ").",
                    std::string(core::Tr("Увеличьте шаг F_ш или сузьте диапазон от F_нач до F_кон."_cp))});
    EditField(in, kFilterForm.back(), kFilterColumn);
  }

  tui::PressSpacePrompt();
  tui::MessageBox(true, 5, 3, 75, 3, core::Tr("НАЖМИТЕ КЛАВИШУ <ПРОБЕЛ> ДЛЯ ПРОДОЛЖЕНИЯ "_cp));
  tui::CloseWindow(w);
}

void RunFilterCalculation(const std::string& results_file_name) {
  tui::StatusLine(core::Tr("                                 Расчет фильтра"_cp));
  FilterInputs in;
  AskFilterInputs(in);
  const FilterResult r = Calculate(in);
  if (!r.Designed()) {
    tui::ShowAlert(DesignFaultLines(r.design, core::ChosenLanguage()));
    return;
  }
  const core::Report report = BuildFilterReport(in, r, core::ChosenLanguage());
  // Appended to the results file of the run, shown in the pager until Esc.
  shell::PublishReport(report.screen, report.file);

  // The circuit for the default terminating resistance, as a netlist beside
  // the pictures; the plot's caption names it.
  const std::string netlist_name = shell::FileBesideResults(results_file_name, "cir");
  const auto failure = core::WriteFileBytes(netlist_name, BuildSpiceNetlist(r), false);
  ShowResponsePlot(r.response.table, static_cast<int>(r.response.table.size()), results_file_name,
                   failure ? std::string() : netlist_name);
  if (failure)
    shell::ShowFileError(core::Text(core::Msg::kCouldNotWriteFile), netlist_name, *failure,
                         core::Tr("Схема в этот файл не записана"_cp));
}

}  // namespace dialogue
