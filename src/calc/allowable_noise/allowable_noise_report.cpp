// The report of the allowable noise figure: the inputs of the case in the
// units of their labels, the noise bandwidth and the allowable noise figure in
// times and decibels.  The screen and file versions differ in indentation and
// dot leaders, and the file version has an empty line after the results heading.
#include <string>
#include <string_view>

#include "calc/allowable_noise/allowable_noise_report.h"
#include "core/cp866.h"
#include "core/messages.h"
#include "core/number_format.h"

namespace calc {

namespace {

// One line of the report in its two spellings.
struct ReportText {
  std::string_view screen;
  std::string_view file;
};

constexpr ReportText kTitle{"РАСЧЕТ ДОПУСТИМОГО КОЭФФИЦИЕНТА ШУМА"_cp,
                            "     РАСЧЕТ ДОПУСТИМОГО КОЭФФИЦИЕНТА ШУМА"_cp};
constexpr ReportText kInputsHeading{"ИСХОДНЫЕ ДАННЫЕ:                                             "_cp,
                                    "     ИСХОДНЫЕ ДАННЫЕ:"_cp};
constexpr ReportText kCaseIndent{"    "_cp, "        "_cp};
constexpr ReportText kEmf{"    ЭДС В АНТЕННЕ Еа [мкВ] .................................. "_cp,
                          "       ЭДС В АНТЕННЕ Еа [мкВ] ................................. "_cp};
constexpr ReportText kFieldStrength{"    НАПРЯЖЕННОСТЬ ПОЛЯ Еа  [мкВ/М]............................"_cp,
                                    "       НАПРЯЖЕННОСТЬ ПОЛЯ Еа [мкВ/М] ..........................."_cp};
constexpr ReportText kPower{"    Pc [пВт] ................................................ "_cp,
                            "       Pc [пВт] ................................................ "_cp};
constexpr ReportText kHeight{"    ДЕЙСТВУЮЩАЯ ВЫСОТА  АНТЕННЫ Нd [M] ...................... "_cp,
                             "       ДЕЙСТВУЮЩАЯ ВЫСОТА  АНТЕННЫ Нd [M] ...................... "_cp};
constexpr ReportText kBandwidth{"    ШУМОВАЯ ПОЛОСА [КГц] .................................... "_cp,
                                "       ШУМОВАЯ ПОЛОСА [КГц] .................................... "_cp};
constexpr ReportText kRatio{"    ОТНОШЕНИЕ СИГНАЛ/ШУМ ПЕРЕД ДЕТЕКТОРОМ D [раз] ........... "_cp,
                            "       ОТНОШЕНИЕ СИГНАЛ/ШУМ ПЕРЕД ДЕТЕКТОРОМ D [раз] .......... "_cp};
constexpr ReportText kTemperature{"    ТЕМПЕРАТУРА ОКРУЖАЮЩЕЙ СРЕДЫ Та [Грд.C] ................. "_cp,
                                  "       ТЕМПЕРАТУРА ОКРУЖАЮЩЕЙ СРЕДЫ Та [Грд.C] ................. "_cp};
constexpr ReportText kAntennaResistance{"    СОПРОТИВЛЕНИЕ АНТЕННЫ [Ом] .............................. "_cp,
                                        "       СОПРОТИВЛЕНИЕ АНТЕННЫ [Ом] .............................. "_cp};
constexpr ReportText kCoupling{"    КОЭФФИЦИЕНТ ВКЛЮЧЕНИЯ СО СТОРОНЫ ТРАНЗИСТОРА N .......... "_cp,
                               "       КОЭФФИЦИЕНТ ВКЛЮЧЕНИЯ СО СТОРОНЫ ТРАНЗИСТОРА N .......... "_cp};
constexpr ReportText kDamping{"    СОБСТВЕННОЕ ЗАТУХАНИЕ КОНТУРА d0 [раз] .................. "_cp,
                              "       СОБСТВЕННОЕ ЗАТУХАНИЕ КОНТУРА d0 [раз] .................. "_cp};
constexpr ReportText kCapacitance{"    ЕМКОСТЬ КОНТУРА Cк [пФ] ................................. "_cp,
                                  "       ЕМКОСТЬ КОНТУРА Cк [пФ] ................................. "_cp};
constexpr ReportText kModulationFrequency{"    ЧАСТОТА МОДУЛЯЦИИ Fв [кГц] .............................. "_cp,
                                          "       ЧАСТОТА МОДУЛЯЦИИ Fв [кГц] .............................. "_cp};
constexpr ReportText kModulationIndex{"    ИНДЕКС МОДУЛЯЦИИ М    ................................... "_cp,
                                      "       ИНДЕКС МОДУЛЯЦИИ М    ................................... "_cp};
constexpr ReportText kWorkingFrequency{"    РАБОЧАЯ ЧАСТОТА f [МГц] ................................. "_cp,
                                       "       РАБОЧАЯ ЧАСТОТА f [МГц] ................................. "_cp};
constexpr ReportText kResultsHeading{"РЕЗУЛЬТАТЫ РАСЧЕТОВ:"_cp, "     РЕЗУЛЬТАТЫ РАСЧЕТОВ:"_cp};
constexpr ReportText kNoiseFigure{"    ДОПУСТИМЫЙ КОЭФФИЦИЕНТ ШУМА, раз ................ "_cp,
                                  "       ДОПУСТИМЫЙ КОЭФФИЦИЕНТ ШУМА, раз............... "_cp};
constexpr ReportText kDecibels{"                                  дБ ................ "_cp,
                               "                                     дБ............... "_cp};
// In place of the decibel value when even a noiseless receiver falls short of D.
constexpr ReportText kUnreachable{"    ТРЕБУЕМОЕ ОТНОШЕНИЕ С/Ш D ПРИ ЭТОМ СИГНАЛЕ НЕДОСТИЖИМО"_cp,
                                  "       ТРЕБУЕМОЕ ОТНОШЕНИЕ С/Ш D ПРИ ЭТОМ СИГНАЛЕ НЕДОСТИЖИМО"_cp};

constexpr int kRuleLength = 63;
constexpr std::string_view kFileRuleIndent = "     ";

// Both versions are built together, line by line.
struct ReportWriter {
  core::Report out;

  void Text(const ReportText& t) {
    out.screen.emplace_back(t.screen);
    out.file.emplace_back(t.file);
  }
  void Text(const ReportText& t, std::string_view tail) {
    out.screen.push_back(std::string(t.screen) + std::string(tail));
    out.file.push_back(std::string(t.file) + std::string(tail));
  }
  // A value after its text, in the unit of the label.
  void Value(const ReportText& t, Real value) { Text(t, core::FormatReal(value, 10, 3)); }
  // A given value: in the exponent form where the fixed one would show only
  // zeros.
  void Input(const ReportText& t, Real value) { Text(t, core::FormatInput(value, 10, 3)); }
  void Empty() { Text({"", ""}); }
};

}  // namespace

core::Report BuildAllowableNoiseReport(ReceiverCase c, const AllowableNoiseInputs& in, const AllowableNoiseFigure& r) {
  const bool unmatched = IsUnmatched(c);
  const bool magnetic = IsMagnetic(c);
  const bool fm = IsFm(c);

  ReportWriter w;
  w.Text(kTitle);
  w.Empty();
  w.Text(kInputsHeading);
  w.Empty();
  w.Text(kCaseIndent, CaseTitle(c));
  if (unmatched) w.Input(kEmf, in.Ea / 1e-6L);
  if (magnetic)
    w.Input(kFieldStrength, in.Ea / 1e-6L);
  else
    w.Input(kPower, in.Pc / 1e-12L);
  if (magnetic) w.Input(kHeight, in.Hd);
  w.Input(kBandwidth, r.Bn / 1000);
  w.Input(kRatio, in.D);
  w.Input(kTemperature, in.Ta - 273);
  if (c == ReceiverCase::AmMatched) w.Input(kAntennaResistance, in.rA);
  if (magnetic) {
    w.Input(kCoupling, in.N);
    w.Input(kDamping, in.d0);
    w.Input(kCapacitance, in.Ck / 1e-12L);
  }
  if (fm) {
    w.Input(kModulationFrequency, in.Fv / 1000);
    w.Input(kModulationIndex, in.M);
  }
  if (c == ReceiverCase::FmMatched) w.Input(kAntennaResistance, in.rA);
  if (magnetic) w.Input(kWorkingFrequency, in.f / 1e6L);
  w.Empty();
  w.Text(kResultsHeading);
  w.out.file.emplace_back();
  if (NadmBeyondRange(r.Nadm)) {  // the report says it is only a lower bound
    w.Text(kNoiseFigure, std::string("БОЛЕЕ"_cp) + core::FormatReal(core::kReal48Max, 10));
    w.Text(kDecibels, std::string("БОЛЕЕ"_cp) + core::FormatReal(*NadmDb(core::kReal48Max), 10, 3));
  } else {
    w.Value(kNoiseFigure, r.Nadm);
    if (auto db = NadmDb(r.Nadm))
      w.Value(kDecibels, *db);
    else
      w.Text(kUnreachable);
  }
  w.Empty();
  const std::string rule(kRuleLength, "─"_cp.view()[0]);
  w.out.screen.push_back(rule);
  w.out.file.push_back(std::string(kFileRuleIndent) + rule);
  return w.out;
}

core::Report BuildAllowableNoiseReport(const AllowableNoiseResult& r, core::Language language) {
  return core::ReportInLanguage(BuildAllowableNoiseReport(r.inputs.receiver_case, r.inputs, r.figure), language);
}

}  // namespace calc
