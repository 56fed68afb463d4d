#include "calc/yparams/run_yparameters.h"

#include <string_view>

#include "calc/yparams/yparams_model.h"
#include "calc/yparams/yparams_report.h"
#include "catalogue/choose.h"
#include "core/cp866.h"
#include "shell/report.h"
#include "tui/alert.h"
#include "tui/fields.h"
#include "tui/menu.h"
#include "tui/window.h"

namespace calc {

namespace {

using core::Real;

struct FrequencyForm {
  std::string_view status;
  std::string_view label;
};

// The working-frequency form, in MHz from 0.01 to 1000; the frequency in Hz.
Real AskWorkingFrequency(const FrequencyForm& form, Real default_mhz) {
  tui::StatusLine(form.status);
  tui::MessageBox(false, 5, 3, 75, 3, "ВВОД ИСХОДНЫХ ДАННЫХ ДЛЯ РАСЧЕТА У-ПАРАМЕТРОВ"_cp);
  tui::TextWindow w;
  tui::OpenBox(w, 5, 8, 75, 10, 7, 0, 1, 4, "");
  tui::WriteAt(2, 2, form.label);
  const Real mhz = tui::EditReal(60, 2, kWorkingFrequencyMinMHz, kWorkingFrequencyMaxMHz, default_mhz);
  tui::PressSpacePrompt();
  tui::MessageBox(true, 5, 3, 75, 3, "НАЖМИТЕ КЛАВИШУ <ПРОБЕЛ> ДЛЯ ПРОДОЛЖЕНИЯ "_cp);
  tui::CloseWindow(w);
  return core::StoreReal48(mhz * 1e6L);
}

}  // namespace

bool RunYParameters(bool showReport, YParameters& y, Real& workingFrequency, Real defaultFrequencyMHz) {
  tui::StatusLine("                        Расчет У-параметров транзистора"_cp);
  if (tui::ChoiceList(30, 8, 2, "ТИП ТРАНЗИСТОРА"_cp, tui::TransistorKindItems()) == 1)
    return ComputeBipolarYParameters(showReport, y, workingFrequency, defaultFrequencyMHz);
  return ComputeFieldEffectYParameters(showReport, y, workingFrequency, defaultFrequencyMHz);
}

namespace {

// One kind's calculation: frequency form, transistor, model, report.  A
// transistor whose data make the model impossible is told in a red box and
// nothing is returned or written.
template <typename Transistor, typename Choose, typename Model, typename Report>
bool ComputeYParameters(const FrequencyForm& form, Choose choose, Model model, Report write_report,
                        bool showReport, YParameters& y, Real& workingFrequency, Real defaultFrequencyMHz) {
  const Real F = AskWorkingFrequency(form, defaultFrequencyMHz);
  const Transistor t = choose();
  const auto m = model(t, F);
  if (!m.impossible.empty()) {
    tui::ShowAlert(ImpossibleCalculationLines(t.name, m.impossible));
    return false;
  }
  y = m.y;
  workingFrequency = F;
  if (showReport) {
    const YReport report = write_report(y, F, t);
    shell::PublishReport(report.screen, report.file);
  }
  return true;
}

}  // namespace

bool ComputeBipolarYParameters(bool showReport, YParameters& y, Real& workingFrequency,
                               Real defaultFrequencyMHz) {
  const FrequencyForm form{"                 Расчет У-параметров биполярного транзистора"_cp,
                           "РАБОЧАЯ ЧАСТОТА ТРАНЗИСТОРА (СИГНАЛА), МГЦ ....................."_cp};
  return ComputeYParameters<catalogue::BipolarTransistor>(
      form, catalogue::ChooseBipolarTransistor, ComputeBipolarModel, WriteBipolarYReport, showReport, y,
      workingFrequency, defaultFrequencyMHz);
}

bool ComputeFieldEffectYParameters(bool showReport, YParameters& y, Real& workingFrequency,
                                   Real defaultFrequencyMHz) {
  const FrequencyForm form{"                     Расчет У-параметров полевого транзистора"_cp,
                           "РАБОЧАЯ ЧАСТОТА ТРАНЗИСТОРА (СИГНАЛА), МГЦ ........."_cp};
  return ComputeYParameters<catalogue::FieldEffectTransistor>(
      form, catalogue::ChooseFieldEffectTransistor, ComputeFieldEffectModel, WriteFieldEffectYReport,
      showReport, y, workingFrequency, defaultFrequencyMHz);
}

}  // namespace calc
