// The allowable-noise-figure entry: the antenna and modulation lists, the
// input window of the receiver case, the Y-parameters of the first transistor
// for a magnetic antenna, the calculation and the report.
#include <string>

#include "calc/allowable_noise/allowable_noise_form.h"
#include "calc/allowable_noise/allowable_noise_report.h"
#include "calc/yparams/yparams_report.h"
#include "core/cp866.h"
#include "core/messages.h"
#include "core/number_format.h"
#include "dialogue/allowable_noise_dialogue.h"
#include "dialogue/yparams_dialogue.h"
#include "shell/report.h"
#include "tui/alert.h"
#include "tui/console.h"
#include "tui/fields.h"
#include "tui/menu.h"
#include "tui/window.h"

namespace dialogue {

using namespace calc;

namespace {

constexpr int kLabelColumn = 3;
constexpr int kFieldColumn = 61;
constexpr int kComputedEmfColumn = 67;  // where the EMF found from Pc is shown

// Writes every label of the case's form, then asks its fields in order.
void AskCaseForm(ReceiverCase c, AllowableNoiseInputs& in) {
  for (const AllowableNoiseField& field : AllowableNoiseForm(c))
    tui::WriteAt(kLabelColumn, field.row, core::Tr(field.label));
  FillAllowableNoiseInputs(
      c, in, [](const AllowableNoiseField& field) { return tui::EditReal(kFieldColumn, field.row, field.range); },
      [](const AllowableNoiseField& emf, Real microvolts) {
        tui::WriteAt(kComputedEmfColumn, emf.row, core::FormatReal(microvolts, 5, 3));
      });
}

}  // namespace

ReceiverCase AskAllowableNoiseInputs(AllowableNoiseInputs& in) {
  in = AllowableNoiseInputs{};
  tui::MessageBox(false, 5, 3, 75, 3, core::Tr("ВВОД ИСХОДНЫХ ДАННЫХ ДЛЯ РАСЧЕТА"_cp));
  const auto antenna =
      static_cast<AntennaKind>(tui::ChoiceList(30, 8, 3, core::Tr("ТИП АНТЕННЫ"_cp), tui::AntennaItems()));
  const auto modulation =
      static_cast<ModulationKind>(tui::ChoiceList(30, 8, 2, core::Tr("ВИД МОДУЛЯЦИИ"_cp), tui::ModulationItems()));
  const ReceiverCase c = ReceiverCaseOf(antenna, modulation);
  const bool magnetic = IsMagnetic(c);

  tui::TextWindow w;
  tui::OpenBox(w, 3, 8, 77, magnetic ? 22 : 19, 7, 0, 1, 4,
               core::Tr("ВВОД ИСХОДНЫХ ДАННЫХ ДЛЯ РАСЧЕТА ДОПУСТИМОГО КОЭФ. ШУМА"_cp));
  tui::WriteAt(3, 2, std::string(15, ' ') + CaseTitle(c, core::ChosenLanguage()));
  if (IsMatched(c)) {
    tui::SetForeground(4);
    tui::WriteAt(3, 3, core::Tr("              Для ввода ЭДС, Рс задать равной 0."_cp));
    tui::SetForeground(0);
  }
  AskCaseForm(c, in);

  tui::PressSpacePrompt();
  tui::MessageBox(true, 5, 3, 75, 3,
                  magnetic ? core::Tr("НАЖМИТЕ КЛАВИЩУ <ПРОБЕЛ> ДЛЯ ПРОДОЛЖЕНИЯ "_cp)
                           : core::Tr("НАЖМИТЕ КЛАВИШУ <ПРОБЕЛ> ДЛЯ ПРОДОЛЖЕНИЯ "_cp));
  tui::CloseWindow(w);
  return c;
}

void RunAllowableNoiseFigure() {
  AllowableNoiseInputs in;
  const ReceiverCase c = AskAllowableNoiseInputs(in);

  // A magnetic antenna is loaded by the first transistor, which the
  // Y-parameter form asks with its working frequency again (offering the one
  // just typed in case 5, where it is the receiver's working frequency).
  if (IsMagnetic(c)) {
    const bool am = c == ReceiverCase::AmMagnetic;
    in.transistor = AskYParametersInputs(am ? in.f / 1e6L : kWorkingFrequencyRange.default_value);
    if (am) in.f = in.transistor.F;
  }

  const AllowableNoiseResult r = CalculateAllowableNoise(in);
  if (!r.impossible.empty()) {
    tui::ShowAlert(ImpossibleCalculationLines(in.transistor.TransistorName(), r.impossible, core::ChosenLanguage()));
    return;
  }
  if (!r.figure.computed) {
    if (IsMagnetic(c))
      tui::ShowAlert({std::string(core::Tr("Допустимый коэффициент шума не может быть найден:"_cp)),
                      std::string(core::Tr("входная проводимость транзистора G11 отрицательна,"_cp)),
                      std::string(core::Tr("и у входного контура не остается потерь."_cp))});
    else
      tui::ShowAlert({std::string(core::Tr("Допустимый коэффициент шума не может быть найден:"_cp)),
                      std::string(core::Tr("сопротивление антенны rA равно 0."_cp))});
    return;
  }
  const core::Report report = BuildAllowableNoiseReport(r, core::ChosenLanguage());
  shell::PublishReport(report.screen, report.file);
}

}  // namespace dialogue
