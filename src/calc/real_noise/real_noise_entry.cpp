// The real-noise dialogues: the transistor kind, the input-circuit form, the
// transistor, then the model and its report through the report protocol.
#include <array>
#include <string_view>

#include "calc/real_noise/real_noise.h"
#include "calc/yparams/yparams_report.h"
#include "catalogue/choose.h"
#include "core/cp866.h"
#include "core/real48.h"
#include "shell/report.h"
#include "tui/alert.h"
#include "tui/console.h"
#include "tui/fields.h"
#include "tui/menu.h"
#include "tui/window.h"

namespace calc {

namespace {

constexpr int kLabelColumn = 3;
constexpr int kFieldColumn = 56;

using FormField = RealNoiseField;

// The input-circuit form, a double red frame carrying the hint for a magnetic
// antenna; the fields on every second row from row 2.  Returns the values in
// the order of the fields.
template <std::size_t N>
std::array<Real, N> AskInputCircuit(std::string_view first_title, std::string_view title,
                                    const std::array<FormField, N>& fields) {
  tui::ShowCursor(true);
  tui::MessageBox(false, 5, 3, 75, 3, "ВВОД ИСХОДНЫХ ДАННЫХ ДЛЯ РАСЧЕТА"_cp);
  tui::TextWindow w;
  tui::InitWindow(w, 5, 8, 75, 20, 7, 0);
  tui::SetFrame(w, 1, 4, first_title);
  tui::SetFrame(w, 2, 4, title);
  tui::SetShadow(w, 0);
  tui::OpenWindow(w);
  for (std::size_t i = 0; i < N; ++i) tui::WriteAt(kLabelColumn, 2 + 2 * static_cast<int>(i), fields[i].label);
  std::array<Real, N> values{};
  for (std::size_t i = 0; i < N; ++i)
    values[i] = tui::EditReal(kFieldColumn, 2 + 2 * static_cast<int>(i), fields[i].min, fields[i].max,
                              fields[i].default_value);
  tui::PressSpacePrompt();
  tui::MessageBox(true, 5, 3, 75, 3, "НАЖМИТЕ КЛАВИШУ <ПРОБЕЛ> ДЛЯ ПРОДОЛЖЕНИЯ "_cp);
  tui::CloseWindow(w);
  return values;
}

constexpr std::string_view kMLabel = "КОЭФФИЦИЕНТ СВЯЗИ M [0.02 ..1] ....................."_cp;
constexpr std::string_view kSourceLabel = "АКТИВНАЯ ПРОВОДИМОСТЬ ИСТОЧНИКА  Gи=1/ra [СИМ]......"_cp;
constexpr std::string_view kLossLabel = "СОБСТВЕННАЯ АКТИВНАЯ ПРОВОДИМОСТЬ КОНТУРА Go[СИМ]..."_cp;
constexpr std::string_view kFrequencyLabel = "РАБОЧАЯ ЧАСТОТА  F[МГЦ] ............................"_cp;

// Working frequency from the form's MHz.
Real ToHertz(Real mhz) { return core::StoreReal48(mhz * 1e6L); }

constexpr std::array<FormField, 6> kBipolarFields = {{
    {kMLabel, 0.02L, 1, 0.1L},
    {"КОЭФФИЦИЕНТ СВЯЗИ N [0.02 ..1] ....................."_cp, 0.02L, 1, 0.1L},
    {kSourceLabel, 0, 1000, 0.04L},
    {kLossLabel, 0, 1000, 1e-5L},
    {kFrequencyLabel, 0.01L, 1000, 10},
    {"РАБОЧИЙ ТОК КОЛЛЕКТОРА Iк [ма]......................"_cp, 0.01L, 1000, 5},
}};
constexpr std::array<FormField, 5> kFieldEffectFields = {{
    {kMLabel, 0.02L, 1, 0.1L},
    {"КОЭФФИЦИЕНТ СВЯЗИ N [0.2 ..1] ......................"_cp, 0.2L, 1, 0.5L},
    {kSourceLabel, 1e-8L, 1000, 0.04L},
    {kLossLabel, 1e-9L, 1000, 1e-5L},
    {kFrequencyLabel, 0.01L, 1000, 10},
}};

}  // namespace

std::span<const RealNoiseField> BipolarRealNoiseForm() { return kBipolarFields; }
std::span<const RealNoiseField> FieldEffectRealNoiseForm() { return kFieldEffectFields; }

void ComputeBipolarRealNoise() {
  const auto values =
      AskInputCircuit(""_cp, " Для магнитной антенны М=1, заменить Gи на Go, Gо на 0 "_cp, kBipolarFields);
  const catalogue::BipolarTransistor t = catalogue::ChooseBipolarTransistor();
  RealNoiseInputs in;
  in.M = values[0];
  in.N = values[1];
  in.G_i = values[2];
  in.Go = values[3];
  in.F = ToHertz(values[4]);
  in.I_k = values[5];

  const BipolarNoiseResults r = ComputeBipolarNoiseFigures(in, t);
  if (!r.impossible.empty()) {
    tui::ShowAlert(ImpossibleCalculationLines(t.name, r.impossible));
    return;
  }
  const NoiseReport report = WriteBipolarNoiseReport(in, t, r);
  shell::PublishReport(report.screen_version, report.file_version);
}

void ComputeFieldEffectRealNoise() {
  const auto values = AskInputCircuit("ВВОД ИСХОДНЫХ ДАННЫХ ДЛЯ РАСЧЕТА"_cp,
                                      "Для магнитной антенны М=1, заменить Gи на Go, Gо на 0 "_cp, kFieldEffectFields);
  const catalogue::FieldEffectTransistor t = catalogue::ChooseFieldEffectTransistor();
  RealNoiseInputs in;
  in.M = values[0];
  in.N = values[1];
  in.G_i = values[2];
  in.Go = values[3];
  in.F = ToHertz(values[4]);

  const FieldEffectNoiseResults r = ComputeFieldEffectNoiseFigures(in, t);
  if (!r.impossible.empty()) {
    tui::ShowAlert(ImpossibleCalculationLines(t.name, r.impossible));
    return;
  }
  const NoiseReport report = WriteFieldEffectNoiseReport(in, t, r);
  shell::PublishReport(report.screen_version, report.file_version);
}

void RunRealNoiseFigure() {
  tui::StatusLine("                    Расчет реального коэффициента шума"_cp);
  if (tui::ChoiceList(30, 8, 2, "ТИП ТРАНЗИСТОРА"_cp, tui::TransistorKindItems()) == 1)
    ComputeBipolarRealNoise();
  else
    ComputeFieldEffectRealNoise();
}

}  // namespace calc
