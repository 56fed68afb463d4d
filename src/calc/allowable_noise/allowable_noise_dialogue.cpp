// The allowable-noise-figure entry: the antenna and modulation lists, the
// input window of the receiver case, the Y-parameters of the first transistor
// for a magnetic antenna, the calculation and the report.
#include <cmath>
#include <span>
#include <string_view>

#include "calc/allowable_noise/allowable_noise.h"
#include "calc/yparams/run_yparameters.h"
#include "core/cp866.h"
#include "core/number_format.h"
#include "shell/report.h"
#include "tui/alert.h"
#include "tui/console.h"
#include "tui/fields.h"
#include "tui/menu.h"
#include "tui/window.h"

namespace calc {

namespace {

using core::StoreReal48;

using Input = AllowableNoiseInput;
using FormField = AllowableNoiseField;

constexpr Real kMicro = 1e-6L, kPico = 1e-12L, kKilo = 1000, kMega = 1e6L;

constexpr FormField kCase1[] = {
    {4, "ЭДС в антенне Еа [мкВ] ...................................."_cp, Input::Ea, 0.005L, 5000, 5, kMicro},
    {5, "Отношение с/ш после УПЧ перед детектором D [раз][2..20]...."_cp, Input::D, 2, 20, 10},
    {6, "Частота модуляции Fв [кГц]................................."_cp, Input::Fv, 0.002L, 20000, 10, kKilo},
    {7, "Индекс ЧМ  ................................................"_cp, Input::M, 0.5L, 20, 5},
    {8, "Сопротивление (излучения) антенны rA [Ом] ................."_cp, Input::rA, 0, 10000, 25, 1, true},
};
constexpr FormField kCase2[] = {
    {5, "Мощность сигнала Pc=Еа^2/rA [0...1] [пВт]................. "_cp, Input::Pc, 0, 1, 0.2L, kPico},
    {6, "ЭДС сигнала Ea=SQRT(rA*Pc) [мкВ].......................... "_cp, Input::Ea, 0.005L, 100, 3.87L, kMicro},
    {7, "Отношение с/ш после УПЧ перед детектором D [раз][2..20]... "_cp, Input::D, 2, 20, 10},
    {8, "Частота модуляции Fв [кГц]................................ "_cp, Input::Fv, 0.002L, 20000, 10, kKilo},
    {9, "Индекс ЧМ  ............................................... "_cp, Input::M, 0.5L, 20, 5},
};
constexpr FormField kCase3[] = {
    {4, "ЭДС в антенне Еа [мкВ] .................................... "_cp, Input::Ea, 0.005L, 5000, 20, kMicro},
    {5, "Отношение с/ш после УПЧ перед детектором D [раз][5..10^5].. "_cp, Input::D, 5, 100000, 10000},
    {6, "Частота модуляции Fв [кГц]................................. "_cp, Input::Fv, 0.002L, 20000, 4, kKilo},
    {7, "rA [Ом] ................................................... "_cp, Input::rA, 0, 100, 40, 1, true},
};
constexpr FormField kCase4[] = {
    {5, "Мощность сигнала Pc=Еа^2/rA [пВт]......................... "_cp, Input::Pc, 0, 10, 0.5L, kPico},
    {6, "ЭДС сигнала Ea=SQRT(rA*Pc) [мкВ].......................... "_cp, Input::Ea, 0.005L, 100, 3.87L, kMicro},
    {7, "Отношение с/ш после УПЧ перед детектором D [раз][3..10^5]. "_cp, Input::D, 3, 100000, 1000},
    {8, "Частота модуляции Fв [кГц]................................ "_cp, Input::Fv, 0.002L, 20000, 3.5L, kKilo},
};
constexpr FormField kCase5[] = {
    {4, "Рабочая частота [МГц] .................................... "_cp, Input::f, 0.05L, 1000000, 10, kMega},
    {5, "Напряженность поля Еа [мкВ/М] ............................ "_cp, Input::Ea, 0.005L, 5000, 200, kMicro},
    {6, "Действующая высота антенны Нd [M] ........................ "_cp, Input::Hd, 0.001L, 2, 0.02L},
    {7, "Отношение с/ш после УПЧ перед детектором D [раз][5..10^5]. "_cp, Input::D, 5, 100000, 10000},
    {8, "Частота Fв [кГц].......................................... "_cp, Input::Fv, 0.002L, 20000, 3.5L, kKilo},
    {9, "Коэффициент включения со стороны транзистора N [0..1] .... "_cp, Input::N, 0.01L, 1, 0.1L},
    {10, "Собственное затухание контура d0 [раз] ................... "_cp, Input::d0, 0.0002L, 0.3L, 0.007L},
    {11, "Емкость контура Cк [пФ] .................................. "_cp, Input::Ck, 10, 1000, 100, kPico},
};
constexpr FormField kCase6[] = {
    {4, "Напряженность поля Еа [мкВ/М] ............................ "_cp, Input::Ea, 0.005L, 5000, 50, kMicro},
    {5, "Действующая высота антенны Нd [M] ........................ "_cp, Input::Hd, 0.001L, 2, 0.02L},
    {6, "Отношение с/ш после УПЧ перед детектором D [раз][2..20]... "_cp, Input::D, 2, 20, 10},
    {7, "Частота Fв [кГц].......................................... "_cp, Input::Fv, 0.002L, 20000, 10, kKilo},
    {8, "Коэффициент включения со стороны транзистора N [0..1] .... "_cp, Input::N, 0.01L, 1, 0.1L},
    {9, "Собственное затухание контура d0 [раз] ................... "_cp, Input::d0, 0.0002L, 0.3L, 0.007L},
    {10, "Емкость контура Cк [пФ] .................................. "_cp, Input::Ck, 10, 1000, 100, kPico},
    {11, "Индекс ЧМ  ............................................... "_cp, Input::M, 0.5L, 20, 5},
};

Real& Target(AllowableNoiseInputs& in, Input input) {
  switch (input) {
    case Input::Ea: return in.Ea;
    case Input::Pc: return in.Pc;
    case Input::rA: return in.rA;
    case Input::D: return in.D;
    case Input::Fv: return in.Fv;
    case Input::M: return in.M;
    case Input::f: return in.f;
    case Input::Hd: return in.Hd;
    case Input::N: return in.N;
    case Input::d0: return in.d0;
    case Input::Ck: return in.Ck;
  }
  return in.Ea;
}

constexpr int kFieldColumn = 61;
constexpr int kComputedEmfColumn = 67;  // where the EMF found from Pc is shown

// One field through its editor, converted to SI.  The antenna resistance of
// an unmatched antenna is divided by, so it takes only values above 0.
Real AskField(const FormField& field) {
  const Real typed = tui::EditReal(kFieldColumn, field.row,
                                   core::FieldRange{field.min, field.max, field.default_value, field.above_min});
  return StoreReal48(typed * field.to_si);
}

// Asks every field of the case in order.  A matched antenna (cases 2 and 4)
// gets its signal as a power, or as an EMF when the power is given as 0; the
// other quantity follows from rA = 75 ohm.
void FillForm(ReceiverCase c, AllowableNoiseInputs& in) {
  const auto form = AllowableNoiseForm(c);
  for (const auto& field : form) tui::WriteAt(3, field.row, field.label);
  const bool matched = c == 2 || c == 4;
  for (std::size_t i = 0; i < form.size(); ++i) {
    const FormField& field = form[i];
    Target(in, field.input) = AskField(field);
    if (matched && field.input == Input::Pc) {
      in.rA = kMatchedAntennaResistance;
      const FormField& emf = form[++i];
      if (in.Pc == 0) {
        in.Ea = AskField(emf);
        in.Pc = MatchedAntennaPower(in.Ea);
      } else {
        const Real emf_uv = MatchedAntennaEmfMicrovolts(in.Pc);
        tui::WriteAt(kComputedEmfColumn, emf.row, core::FormatReal(emf_uv, 5, 3));
        in.Ea = StoreReal48(emf_uv * kMicro);
      }
    }
  }
}

}  // namespace

std::span<const AllowableNoiseField> AllowableNoiseForm(ReceiverCase c) {
  switch (c) {
    case 1: return kCase1;
    case 2: return kCase2;
    case 3: return kCase3;
    case 4: return kCase4;
    case 5: return kCase5;
    default: return kCase6;
  }
}

Real MatchedAntennaEmfMicrovolts(Real Pc) { return StoreReal48(std::sqrt(Pc * kMatchedAntennaResistance) * 1e6L); }

Real MatchedAntennaPower(Real Ea) { return StoreReal48(Ea * Ea / kMatchedAntennaResistance); }

ReceiverCase AskAllowableNoiseInputs(AllowableNoiseInputs& in) {
  in = AllowableNoiseInputs{};
  tui::MessageBox(false, 5, 3, 75, 3, "ВВОД ИСХОДНЫХ ДАННЫХ ДЛЯ РАСЧЕТА"_cp);
  const auto antenna = static_cast<AntennaKind>(tui::ChoiceList(30, 8, 3, "ТИП АНТЕННЫ"_cp, tui::AntennaItems()));
  const auto modulation =
      static_cast<ModulationKind>(tui::ChoiceList(30, 8, 2, "ВИД МОДУЛЯЦИИ"_cp, tui::ModulationItems()));
  in.Ta = kAmbientTemperature;
  const ReceiverCase c = ReceiverCaseOf(antenna, modulation);
  const bool magnetic = c == 5 || c == 6;

  tui::TextWindow w;
  tui::OpenBox(w, 3, 8, 77, magnetic ? 22 : 19, 7, 0, 1, 4, "ВВОД ИСХОДНЫХ ДАННЫХ ДЛЯ РАСЧЕТА ДОПУСТИМОГО КОЭФ. ШУМА"_cp);
  tui::WriteAt(3, 2, std::string(15, ' ') + CaseTitle(c));
  if (c == 2 || c == 4) {
    tui::SetForeground(4);
    tui::WriteAt(3, 3, "              Для ввода ЭДС, Рс задать равной 0."_cp);
    tui::SetForeground(0);
  }
  FillForm(c, in);

  tui::PressSpacePrompt();
  tui::MessageBox(true, 5, 3, 75, 3,
                  magnetic ? "НАЖМИТЕ КЛАВИЩУ <ПРОБЕЛ> ДЛЯ ПРОДОЛЖЕНИЯ "_cp
                           : "НАЖМИТЕ КЛАВИШУ <ПРОБЕЛ> ДЛЯ ПРОДОЛЖЕНИЯ "_cp);
  tui::CloseWindow(w);
  return c;
}

void RunAllowableNoiseFigure() {
  AllowableNoiseInputs in;
  const ReceiverCase c = AskAllowableNoiseInputs(in);

  // A magnetic antenna is loaded by the first transistor: its input conductance
  // at the working frequency comes from the Y-parameter calculation, which asks
  // the frequency again (offering the one just typed in case 5).
  Real g11 = 0;
  if (c == 5 || c == 6) {
    YParameters y;
    Real frequency = in.f;
    const Real offered_mhz = c == 5 ? in.f / kMega : kDefaultWorkingFrequencyMHz;
    if (!RunYParameters(false, y, frequency, offered_mhz)) return;  // already told in a red box
    in.f = frequency;
    g11 = y.g11;
  }

  const AllowableNoiseResults r = ComputeAllowableNoiseFigure(c, in, g11);
  if (!r.computed) {
    if (c == 5 || c == 6)
      tui::ShowAlert({std::string("Допустимый коэффициент шума не может быть найден:"_cp),
                      std::string("входная проводимость транзистора G11 отрицательна,"_cp),
                      std::string("и у входного контура не остается потерь."_cp)});
    else
      tui::ShowAlert({std::string("Допустимый коэффициент шума не может быть найден:"_cp),
                      std::string("сопротивление антенны rA равно 0."_cp)});
    return;
  }
  const AllowableNoiseReport report = WriteAllowableNoiseReport(c, CaseTitle(c), in, r);
  shell::PublishReport(report.screen_version, report.file_version);
}

}  // namespace calc
