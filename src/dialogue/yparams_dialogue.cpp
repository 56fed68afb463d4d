#include "dialogue/yparams_dialogue.h"

#include <string_view>

#include "calc/yparams/yparams_model.h"
#include "calc/yparams/yparams_report.h"
#include "dialogue/choose_transistor.h"
#include "core/cp866.h"
#include "shell/report.h"
#include "tui/alert.h"
#include "tui/fields.h"
#include "tui/menu.h"
#include "tui/window.h"

namespace dialogue {

using namespace calc;

namespace {

using core::Real;

// The working-frequency form; the frequency in Hz.
Real AskWorkingFrequency(const YParametersForm& form, Real default_mhz) {
  const auto& field = form.frequency;
  tui::StatusLine(form.status);
  tui::MessageBox(false, 5, 3, 75, 3, "ВВОД ИСХОДНЫХ ДАННЫХ ДЛЯ РАСЧЕТА У-ПАРАМЕТРОВ"_cp);
  tui::TextWindow w;
  tui::OpenBox(w, 5, 8, 75, 10, 7, 0, 1, 4, "");
  tui::WriteAt(2, field.row, field.label);
  core::FieldRange range = field.range;
  range.default_value = default_mhz;
  const Real mhz = tui::EditReal(60, field.row, range);
  tui::PressSpacePrompt();
  tui::MessageBox(true, 5, 3, 75, 3, "НАЖМИТЕ КЛАВИШУ <ПРОБЕЛ> ДЛЯ ПРОДОЛЖЕНИЯ "_cp);
  tui::CloseWindow(w);
  return field.Working(mhz);
}

}  // namespace

bool RunYParameters(bool show_report, YParameters& y, Real& working_frequency, Real default_frequency_mhz) {
  tui::StatusLine("                        Расчет У-параметров транзистора"_cp);
  if (tui::ChoiceList(30, 8, 2, "ТИП ТРАНЗИСТОРА"_cp, tui::TransistorKindItems()) == 1)
    return RunBipolarYParameters(show_report, y, working_frequency, default_frequency_mhz);
  return RunFieldEffectYParameters(show_report, y, working_frequency, default_frequency_mhz);
}

namespace {

// One kind's calculation: frequency form, transistor, model, report.  A
// transistor whose data make the model impossible is told in a red box and
// nothing is returned or written.
template <typename Transistor, typename Choose, typename Model, typename Report>
bool AskAndComputeYParameters(const YParametersForm& form, Choose choose, Model model, Report write_report,
                              bool show_report, YParameters& y, Real& working_frequency, Real default_frequency_mhz) {
  const Real F = AskWorkingFrequency(form, default_frequency_mhz);
  const Transistor t = choose();
  const auto m = model(t, F);
  if (!m.impossible.empty()) {
    tui::ShowAlert(ImpossibleCalculationLines(t.name, m.impossible));
    return false;
  }
  y = m.y;
  working_frequency = F;
  if (show_report) {
    const core::Report report = write_report(y, F, t);
    shell::PublishReport(report.screen, report.file);
  }
  return true;
}

}  // namespace

bool RunBipolarYParameters(bool show_report, YParameters& y, Real& working_frequency, Real default_frequency_mhz) {
  return AskAndComputeYParameters<catalogue::BipolarTransistor>(
      kBipolarYForm, ChooseBipolarTransistor, ComputeBipolarModel, WriteBipolarYReport, show_report, y,
      working_frequency, default_frequency_mhz);
}

bool RunFieldEffectYParameters(bool show_report, YParameters& y, Real& working_frequency,
                               Real default_frequency_mhz) {
  return AskAndComputeYParameters<catalogue::FieldEffectTransistor>(
      kFieldEffectYForm, ChooseFieldEffectTransistor, ComputeFieldEffectModel, WriteFieldEffectYReport,
      show_report, y, working_frequency, default_frequency_mhz);
}

}  // namespace dialogue
