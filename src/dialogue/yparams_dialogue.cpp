/*
 * Takes the user from the transistor kind through the frequency form and the transistor choice to
 * the admittances. AskYParametersInputs gathers one set of inputs; RunYParameters feeds it to the
 * model and either shows an alert or hands the results back, with a report on request. The
 * frequency is typed in MHz and leaves the form already converted, so later steps work in Hz.
 */
#include "dialogue/yparams_dialogue.h"

#include "calc/yparams/yparams_report.h"
#include "core/cp866.h"
#include "core/messages.h"
#include "dialogue/choose_transistor.h"
#include "shell/report.h"
#include "tui/alert.h"
#include "tui/fields.h"
#include "tui/menu.h"
#include "tui/window.h"

namespace dialogue {

using namespace calc;

namespace {

using catalogue::TransistorKind;
using core::Real;

// The working-frequency form; the frequency in Hz.
Real AskWorkingFrequency(const YParametersForm& form, Real default_mhz) {
  const auto& field = form.frequency;
  tui::StatusLine(core::Tr(form.status));
  tui::MessageBox(false, 5, 3, 75, 3, core::Tr("ВВОД ИСХОДНЫХ ДАННЫХ ДЛЯ РАСЧЕТА У-ПАРАМЕТРОВ"_cp));
  tui::TextWindow w;
  tui::OpenBox(w, 5, 8, 75, 10, 7, 0, 1, 4, "");
  tui::WriteAt(2, field.row, core::Tr(field.label));
  // A copy, because the default belongs to this call alone and the form is constant and shared.
  core::FieldRange range = field.range;
  range.default_value = default_mhz;
  const Real mhz = tui::EditReal(60, field.row, range);
  tui::PressSpacePrompt();
  // Same coordinates as the heading box above, so the prompt takes its place.
  tui::MessageBox(true, 5, 3, 75, 3, core::Tr("НАЖМИТЕ КЛАВИШУ <ПРОБЕЛ> ДЛЯ ПРОДОЛЖЕНИЯ "_cp));
  tui::CloseWindow(w);
  return field.Working(mhz);
}

}  // namespace

YParametersInputs AskYParametersInputs(Real default_frequency_mhz) {
  tui::StatusLine(core::Tr("                        Расчет У-параметров транзистора"_cp));
  YParametersInputs in;
  // Item 1 is bipolar; whatever else the list returns counts as field-effect.
  in.kind = tui::ChoiceList(30, 8, 2, core::Tr("ТИП ТРАНЗИСТОРА"_cp), tui::TransistorKindItems()) == 1
                ? TransistorKind::kBipolar
                : TransistorKind::kFieldEffect;
  // Only the transistor of the chosen kind is filled in, so readers must look at kind first.
  if (in.kind == TransistorKind::kBipolar) {
    in.F = AskWorkingFrequency(kBipolarYForm, default_frequency_mhz);
    in.bipolar = ChooseBipolarTransistor();
  } else {
    in.F = AskWorkingFrequency(kFieldEffectYForm, default_frequency_mhz);
    in.field_effect = ChooseFieldEffectTransistor();
  }
  return in;
}

bool RunYParameters(bool show_report, YParameters& y, Real& working_frequency, Real default_frequency_mhz) {
  const YParametersResult r = CalculateYParameters(AskYParametersInputs(default_frequency_mhz));
  // This test has to stay ahead of the assignments below, or a refused calculation would overwrite
  // the caller's values.
  if (!r.impossible.empty()) {
    tui::ShowAlert(ImpossibleCalculationLines(r.inputs.TransistorName(), r.impossible, core::ChosenLanguage()));
    return false;
  }
  y = r.y;
  // The inputs were passed to the model as a temporary; the result carries them back.
  working_frequency = r.inputs.F;
  if (show_report) {
    const core::Report report = BuildYParametersReport(r, core::ChosenLanguage());
    shell::PublishReport(report.screen, report.file);
  }
  return true;
}

}  // namespace dialogue
