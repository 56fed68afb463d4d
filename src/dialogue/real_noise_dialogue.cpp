// The real-noise dialogues: the transistor kind, the input-circuit form, the
// transistor, then the model and its report through the report protocol.
#include "dialogue/real_noise_dialogue.h"

#include <string_view>

#include "calc/real_noise/real_noise_form.h"
#include "calc/real_noise/real_noise_model.h"
#include "calc/real_noise/real_noise_report.h"
#include "calc/yparams/yparams_report.h"
#include "core/cp866.h"
#include "core/messages.h"
#include "core/real48.h"
#include "dialogue/choose_transistor.h"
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
constexpr int kFieldColumn = 56;

// The input-circuit form, a double red frame carrying the hint for a magnetic
// antenna.  Returns its values in working units.
RealNoiseInputs AskInputCircuit(std::string_view first_title, std::string_view title,
                                std::span<const RealNoiseField> fields) {
  tui::ShowCursor(true);
  tui::MessageBox(false, 5, 3, 75, 3, core::Tr("ВВОД ИСХОДНЫХ ДАННЫХ ДЛЯ РАСЧЕТА"_cp));
  tui::TextWindow w;
  tui::InitWindow(w, 5, 8, 75, 20, 7, 0);
  tui::SetFrame(w, 1, 4, first_title);
  tui::SetFrame(w, 2, 4, title);
  tui::SetShadow(w, 0);
  tui::OpenWindow(w);
  for (const RealNoiseField& field : fields) tui::WriteAt(kLabelColumn, field.row, core::Tr(field.label));
  RealNoiseInputs in;
  for (const RealNoiseField& field : fields)
    in.*field.value = field.Working(tui::EditReal(kFieldColumn, field.row, field.range));
  tui::PressSpacePrompt();
  tui::MessageBox(true, 5, 3, 75, 3, core::Tr("НАЖМИТЕ КЛАВИШУ <ПРОБЕЛ> ДЛЯ ПРОДОЛЖЕНИЯ "_cp));
  tui::CloseWindow(w);
  return in;
}

// The model and its report, or the red box of a transistor the model cannot take.
void CalculateAndPublish(const RealNoiseInputs& in) {
  const RealNoiseResult r = CalculateRealNoise(in);
  if (!r.impossible.empty()) {
    tui::ShowAlert(ImpossibleCalculationLines(in.TransistorName(), r.impossible, core::ChosenLanguage()));
    return;
  }
  const core::Report report = BuildRealNoiseReport(r, core::ChosenLanguage());
  shell::PublishReport(report.screen, report.file);
}

}  // namespace

void RunBipolarRealNoise() {
  RealNoiseInputs in = AskInputCircuit(""_cp, core::Tr(" Для магнитной антенны М=1, заменить Gи на Go, Gо на 0 "_cp),
                                       BipolarRealNoiseForm());
  in.kind = catalogue::TransistorKind::kBipolar;
  in.bipolar = ChooseBipolarTransistor();
  CalculateAndPublish(in);
}

void RunFieldEffectRealNoise() {
  RealNoiseInputs in = AskInputCircuit(core::Tr("ВВОД ИСХОДНЫХ ДАННЫХ ДЛЯ РАСЧЕТА"_cp),
                                       core::Tr("Для магнитной антенны М=1, заменить Gи на Go, Gо на 0 "_cp),
                                       FieldEffectRealNoiseForm());
  in.kind = catalogue::TransistorKind::kFieldEffect;
  in.field_effect = ChooseFieldEffectTransistor();
  CalculateAndPublish(in);
}

void RunRealNoiseFigure() {
  tui::StatusLine(core::Tr("                    Расчет реального коэффициента шума"_cp));
  if (tui::ChoiceList(30, 8, 2, core::Tr("ТИП ТРАНЗИСТОРА"_cp), tui::TransistorKindItems()) == 1)
    RunBipolarRealNoise();
  else
    RunFieldEffectRealNoise();
}

}  // namespace dialogue
