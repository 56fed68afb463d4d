// The real-noise reports: input data, the transistor, the noise figures with
// their coupling coefficients; for the bipolar stage the figures once more with
// the internal feedback taken into account.
#include <string>
#include <string_view>

#include "calc/real_noise/real_noise_report.h"
#include "core/cp866.h"
#include "core/messages.h"
#include "core/number_format.h"

namespace calc {

namespace {

using core::FormatReal;

// One line in both versions: the screen and the file text, each followed by
// its value as that version writes it.
void Add(core::Report& r, std::string_view screen_text, std::string_view file_text,
         const std::string& screen_value, const std::string& file_value) {
  r.screen.push_back(std::string(screen_text) + screen_value);
  r.file.push_back(std::string(file_text) + file_value);
}

// A line of text only.
void Add(core::Report& r, std::string_view screen_text, std::string_view file_text) {
  Add(r, screen_text, file_text, {}, {});
}

// A value written the same way in both versions.
void Add(core::Report& r, std::string_view screen_text, std::string_view file_text,
         const std::string& value) {
  Add(r, screen_text, file_text, value, value);
}

std::string Fixed(Real value) { return FormatReal(value, 10, 3); }
std::string Exponent(Real value) { return FormatReal(value, 10); }
// A given value (input or transistor datum) in the fixed form, or in the
// exponent form where the fixed one would show only zeros.
std::string Input(Real value) { return core::FormatInput(value, 10, 3); }

// K0 exists only with a source connected; the report says so in place of a number.
std::string NoiseFigureAtWorkingPoint(const BipolarNoiseResults& r, Real factor) {
  using K0Status = BipolarNoiseResults::K0Status;
  switch (r.K0_status) {
    case K0Status::kComputed:
      return Exponent(r.K0 * factor);
    case K0Status::kNoSource:
      return "НЕ ОПРЕДЕЛЕН ПРИ Gи = 0"_cp;
    case K0Status::kSourceTooWeak:
      return "НЕ ОПРЕДЕЛЕН: Gи СЛИШКОМ МАЛА"_cp;
    case K0Status::kBeyondRange:
      break;
  }
  return std::string("БОЛЕЕ"_cp) + Exponent(core::kReal48Max);
}

// The three modes of the bipolar stage; factor 1 for the figures themselves,
// Koc for the figures with the internal feedback (the couplings stay as they are).
void AddBipolarFigures(core::Report& r, const BipolarNoiseResults& n, Real factor) {
  Add(r, "   КОЭФ. ШУМА НА РАБОЧЕЙ ЧАСТОТЕ ............ К0 = "_cp,
      "        КОЭФ. ШУМА НА РАБОЧЕЙ ЧАСТОТЕ ............ К0 = "_cp, NoiseFigureAtWorkingPoint(n, factor));
  Add(r, "   ────────────────────────────────────────────────────────"_cp,
      "        ────────────────────────────────────────────────────────"_cp);
  Add(r, "   КОЭФ. ШУМА В РЕЖИМЕ ОПТ. РАССОГЛАСОВАНИЯ . K1 = "_cp,
      "        КОЭФ. ШУМА В РЕЖИМЕ ОПТ. РАССОГЛАСОВАНИЯ . K1 = "_cp, Fixed(n.K1 * factor));
  Add(r, "   ОПТ. КОЭФ.ТРАНСФОРМАЦИИ (ВКЛЮЧЕНИЯ)....... N1 = "_cp,
      "        ОПТ. КОЭФ.ТРАНСФОРМАЦИИ (ВКЛЮЧЕНИЯ)....... N1 = "_cp, Fixed(n.N1));
  Add(r, "   ОПТ. КОЭФ.ТРАНСФОРМАЦИИ (ВКЛЮЧЕНИЯ)....... M1 = "_cp,
      "        ОПТ. КОЭФ.ТРАНСФОРМАЦИИ (ВКЛЮЧЕНИЯ)....... M1 = "_cp, Fixed(n.M1));
  Add(r, "   ────────────────────────────────────────────────────────"_cp,
      "        ────────────────────────────────────────────────────────"_cp);
  Add(r, "   КОЭФ. ШУМА В РЕЖИМЕ ОПТ. СОГЛАСОВАНИЯ .... K2 = "_cp,
      "        КОЭФ. ШУМА В РЕЖИМЕ ОПТ. СОГЛАСОВАНИЯ .... K2 = "_cp, Fixed(n.K2 * factor));
  Add(r, "   ОПТ. КОЭФ.ТРАНСФОРМАЦИИ (ВКЛЮЧЕНИЯ)....... N2 = "_cp,
      "        ОПТ. КОЭФ.ТРАНСФОРМАЦИИ (ВКЛЮЧЕНИЯ)....... N2 = "_cp, Fixed(n.N2));
  Add(r, "   ОПТ. КОЭФ.ТРАНСФОРМАЦИИ (ВКЛЮЧЕНИЯ)....... M2 = "_cp,
      "        ОПТ. КОЭФ.ТРАНСФОРМАЦИИ (ВКЛЮЧЕНИЯ)....... M2 = "_cp, Fixed(n.M2));
  Add(r, ""_cp, ""_cp);
  Add(r, "   РЕЖИМ ОПТИМАЛЬНОГО СОГЛАСОВАНИЯ НЕ ОБЕСПЕЧИВАЕТСЯ"_cp,
      "        РЕЖИМ ОПТИМАЛЬНОГО СОГЛАСОВАНИЯ НЕ ОБЕСПЕЧИВАЕТСЯ"_cp);
  Add(r, "   ────────────────────────────────────────────────────────"_cp,
      "        ────────────────────────────────────────────────────────"_cp);
  Add(r, "   КОЭФ. ШУМА В РЕЖИМЕ СОГЛАСОВАНИЯ ......... K3 = "_cp,
      "        КОЭФ. ШУМА В РЕЖИМЕ СОГЛАСОВАНИЯ ......... K3 = "_cp, Fixed(n.K3 * factor));
  Add(r, "   ОПТ. КОЭФ.ТРАНСФОРМАЦИИ (ВКЛЮЧЕНИЯ)....... N3 = "_cp,
      "        ОПТ. КОЭФ.ТРАНСФОРМАЦИИ (ВКЛЮЧЕНИЯ)....... N3 = "_cp, Fixed(n.N3));
  Add(r, "   ОПТ. КОЭФ.ТРАНСФОРМАЦИИ (ВКЛЮЧЕНИЯ)....... M3 = "_cp,
      "        ОПТ. КОЭФ.ТРАНСФОРМАЦИИ (ВКЛЮЧЕНИЯ)....... M3 = "_cp, Fixed(n.M3));
  Add(r, ""_cp, ""_cp);
}

}  // namespace

core::Report BuildBipolarNoiseReport(const RealNoiseInputs& in, const catalogue::BipolarTransistor& t,
                                     const BipolarNoiseResults& n) {
  core::Report r;
  Add(r, ""_cp, ""_cp);
  Add(r, "РАСЧЕТ РЕАЛЬНОГО КОЭФФИЦИЕНТА ШУМА ДЛЯ БИПОЛЯРНОГО ТРАНЗИСТОРА"_cp,
      "     РАСЧЕТ РЕАЛЬНОГО КОЭФФИЦИЕНТА ШУМА ДЛЯ БИПОЛЯРНОГО ТРАНЗИСТОРА"_cp);
  Add(r, ""_cp, ""_cp);
  Add(r, "ИСХОДНЫЕ ДАННЫЕ:"_cp, "     ИСХОДНЫЕ ДАННЫЕ:"_cp);
  Add(r, ""_cp, "      "_cp);
  Add(r, "   КОЭФФИЦИЕНТ СВЯЗИ ......................... M  = "_cp,
      "        КОЭФФИЦИЕНТ СВЯЗИ ......................... M  = "_cp, Input(in.M));
  Add(r, "   КОЭФФИЦИЕНТ СВЯЗИ ......................... N  = "_cp,
      "        КОЭФФИЦИЕНТ СВЯЗИ ......................... N  = "_cp, Input(in.N));
  Add(r, "   АКТИВНАЯ ПРОВОДИМОСТЬ ИСТОЧНИКА, СИМ ...... Gи = "_cp,
      "        АКТИВНАЯ ПРОВОДИМОСТЬ ИСТОЧНИКА, СИМ ...... Gи = "_cp, Exponent(in.G_i), Input(in.G_i));
  Add(r, "   СОБСТ. АКТИВНАЯ ПРОВОДИМОСТЬ КОНТУРА, СИМ.. Go = "_cp,
      "        СОБСТ. АКТИВНАЯ ПРОВОДИМОСТЬ КОНТУРА, СИМ.. Go = "_cp, Exponent(in.Go), Input(in.Go));
  Add(r, "   РАБОЧАЯ ЧАСТОТА Fc, МГЦ ................... Fc = "_cp,
      "        РАБОЧАЯ ЧАСТОТА Fc, МГЦ ................... Fc = "_cp, Input(in.F / 1e6L));
  Add(r, "   РАБОЧИЙ ТОК КОЛЛЕКТОРА Iк, ма ............. Ik = "_cp,
      "        РАБОЧИЙ ТОК КОЛЛЕКТОРА Iк, ма ............. Ik = "_cp, Input(in.I_k));
  Add(r, "   ТРАНЗИСТОР:"_cp, "        ТРАНЗИСТОР:"_cp, t.name);
  Add(r, "       ТИП ТРАНЗИСТОРА:"_cp, "           ТИП ТРАНЗИСТОРА:"_cp, t.type);
  Add(r, "       КОЭФФИЦИЕНТ УСИЛЕНИЯ ТОКА H21э .............."_cp,
      "           КОЭФФИЦИЕНТ УСИЛЕНИЯ ТОКА H21э .............. "_cp, Input(t.h21));
  Add(r, "       ГРАНИЧНАЯ ЧАСТОТА [МГц] ....................."_cp,
      "           ГРАНИЧНАЯ ЧАСТОТА [МГц] ..................... "_cp, Input(t.f_gr / 1e6L));
  Add(r, "       ПОСТОЯННАЯ ВРЕМЕНИ ОБР. СВЯЗИ ТК [пс] ......."_cp,
      "           ПОСТОЯННАЯ ВРЕМЕНИ ОБР. СВЯЗИ ТК [пс] ....... "_cp, Input(t.t_k / 1e-12L));
  Add(r, "       ЕМКОСТЬ КОЛЛЕКТОРНОГО ПЕРЕХОДА СK [пф] ......"_cp,
      "           ЕМКОСТЬ КОЛЛЕКТОРНОГО ПЕРЕХОДА СK [пф] ...... "_cp, Input(t.C_k / 1e-12L));
  Add(r, "       ТОК КОЛЛЕКТОРА IК [ма] ......................"_cp,
      "           ТОК КОЛЛЕКТОРА IК [ма] ...................... "_cp, Input(t.I_k));
  Add(r, "       КОЭФФИЦИЕНТ, ХАРАКТЕРИЗУЮЩИЙ ТЕХНОЛОГИЮ "_cp,
      "           КОЭФФИЦИЕНТ, ХАРАКТЕРИЗУЮЩИЙ ТЕХНОЛОГИЮ "_cp);
  Add(r, "       ИЗГОТОВЛЕНИЯ ТРАНЗИСТОРА ...................."_cp,
      "           ИЗГОТОВЛЕНИЯ ТРАНЗИСТОРА .................... "_cp, core::FormatInteger(t.w, 10));
  Add(r, ""_cp, ""_cp);
  Add(r, "РЕЗУЛЬТАТ РАСЧЕТА: "_cp, "     РЕЗУЛЬТАТ РАСЧЕТА: "_cp);
  Add(r, ""_cp, ""_cp);
  AddBipolarFigures(r, n, 1);
  Add(r, "   ───────────────────────────────────────────────────────────"_cp,
      "     ─────────────────────────────────────────────────────────────────"_cp);
  Add(r, "УЧЕТ ВЛИЯНИЯ ВНУТРЕННЕЙ ОС В ТРАНЗИСТОРЕ "_cp, "     УЧЕТ ВЛИЯНИЯ ВНУТРЕННЕЙ ОС В ТРАНЗИСТОРЕ "_cp);
  Add(r, ""_cp, ""_cp);
  AddBipolarFigures(r, n, n.Koc);
  Add(r, "───────────────────────────────────────────────────────────"_cp,
      "     ───────────────────────────────────────────────────────────"_cp);
  return r;
}

core::Report BuildFieldEffectNoiseReport(const RealNoiseInputs& in, const catalogue::FieldEffectTransistor& t,
                                         const FieldEffectNoiseResults& n) {
  core::Report r;
  Add(r, ""_cp, ""_cp);
  Add(r, "РАСЧЕТ РЕАЛЬНОГО КОЭФФИЦИЕНТА ШУМА ДЛЯ ПОЛЕВОГО ТРАНЗИСТОРА"_cp,
      "     РАСЧЕТ РЕАЛЬНОГО КОЭФФИЦИЕНТА ШУМА ДЛЯ ПОЛЕВОГО ТРАНЗИСТОРА"_cp);
  Add(r, ""_cp, ""_cp);
  Add(r, "ИСХОДНЫЕ ДАННЫЕ:"_cp, "     ИСХОДНЫЕ ДАННЫЕ:"_cp);
  Add(r, ""_cp, ""_cp);
  Add(r, "   КОЭФФИЦИЕНТ СВЯЗИ ........................ M  = "_cp,
      "       КОЭФФИЦИЕНТ СВЯЗИ ........................ M  = "_cp, Input(in.M));
  Add(r, "   КОЭФФИЦИЕНТ СВЯЗИ ........................ N  = "_cp,
      "       КОЭФФИЦИЕНТ СВЯЗИ ........................ N  = "_cp, Input(in.N));
  Add(r, "   АКТИВНАЯ ПРОВОДИМОСТЬ ИСТОЧНИКА, СИМ ..... Gи = "_cp,
      "       АКТИВНАЯ ПРОВОДИМОСТЬ ИСТОЧНИКА, СИМ ..... Gи = "_cp, Exponent(in.G_i), Input(in.G_i));
  Add(r, "   СОБСТ. АКТИВНАЯ ПРОВОДИМОСТЬ КОНТУРА, СИМ. Go = "_cp,
      "       СОБСТ. АКТИВНАЯ ПРОВОДИМОСТЬ КОНТУРА, СИМ. Go = "_cp, Exponent(in.Go), Input(in.Go));
  Add(r, "   РАБОЧАЯ ЧАСТОТА  F, МГЦ .................. F  = "_cp,
      "       РАБОЧАЯ ЧАСТОТА  F, МГЦ .................. F  = "_cp, Input(in.F / 1e6L));
  Add(r, "   ТРАНЗИСТОР:"_cp, "       ТРАНЗИСТОР:"_cp, t.name);
  Add(r, "      ТИП ТРАНЗИСТОРА:"_cp, "          ТИП ТРАНЗИСТОРА:"_cp, t.type);
  Add(r, "      СОПРОТИВЛЕНИЕ ЗАТВОР-ИСТОК R_зи, Ом ........ "_cp,
      "          СОПРОТИВЛЕНИЕ ЗАТВОР-ИСТОК R_зи, Ом ........ "_cp, Exponent(t.R_zi));
  Add(r, "      СОПРОТИВЛЕНИЕ СТОК-ИСТОК R_си, Ом .......... "_cp,
      "          СОПРОТИВЛЕНИЕ СТОК-ИСТОК R_си, Ом .......... "_cp, Exponent(t.R_ci));
  Add(r, "      ПРОХОДНОЕ СОПРОТИВЛЕНИЕ R_и, Ом ............ "_cp,
      "          ПРОХОДНОЕ СОПРОТИВЛЕНИЕ R_и, Ом ............ "_cp, Input(t.R_i));
  Add(r, "      ВЫХОДНАЯ ЕМКОСТЬ С_cи, пФ  ................. "_cp,
      "          ВЫХОДНАЯ ЕМКОСТЬ С_cи, пФ  ................. "_cp, Input(t.C_cio / 1e-12L));
  Add(r, "      ВХОДНАЯ ЕМКОСТЬ С_зи, пФ ................... "_cp,
      "          ВХОДНАЯ ЕМКОСТЬ С_зи, пФ ................... "_cp, Input(t.C_zio / 1e-12L));
  Add(r, "      ПРОХОДНАЯ ЕМКОСТЬ С_зс, пФ ................. "_cp,
      "          ПРОХОДНАЯ ЕМКОСТЬ С_зс, пФ ................. "_cp, Input(t.C_zco / 1e-12L));
  Add(r, "      КРУТИЗНА ХАРАКТЕРИСТИКИ S, ма/В ............ "_cp,
      "          КРУТИЗНА ХАРАКТЕРИСТИКИ S, ма/В ............ "_cp, Input(t.S / 0.001L));
  Add(r, ""_cp, ""_cp);
  Add(r, "РЕЗУЛЬТАТ РАСЧЕТА РЕАЛЬНОГО КОЭФ. ШУМА ВХОДНЫХ ЦЕПЕЙ"_cp,
      "     РЕЗУЛЬТАТ РАСЧЕТА РЕАЛЬНОГО КОЭФ. ШУМА ВХОДНЫХ ЦЕПЕЙ"_cp);
  Add(r, ""_cp, ""_cp);
  Add(r, "   КОЭФ. ШУМА НА РАБОЧЕЙ ЧАСТОТЕ ............ К0 = "_cp,
      "       КОЭФ. ШУМА НА РАБОЧЕЙ ЧАСТОТЕ ............ К0 = "_cp, Exponent(n.K0));
  Add(r, "   ──────────────────────────────────────────────────────────"_cp,
      "       ──────────────────────────────────────────────────────────"_cp);
  Add(r, "   КОЭФ. ШУМА В РЕЖИМЕ ОПТ. РАССОГЛАСОВАНИЯ . K1 = "_cp,
      "       КОЭФ. ШУМА В РЕЖИМЕ ОПТ. РАССОГЛАСОВАНИЯ . K1 = "_cp, Fixed(n.K1));
  Add(r, "   ОПТ. КОЭФ.ТРАНСФОРМАЦИИ (ВКЛЮЧЕНИЯ)....... N1 = "_cp,
      "       ОПТ. КОЭФ.ТРАНСФОРМАЦИИ (ВКЛЮЧЕНИЯ)....... N1 = "_cp, Fixed(n.N1));
  Add(r, "   ОПТ. КОЭФ.ТРАНСФОРМАЦИИ (ВКЛЮЧЕНИЯ)....... M1 = "_cp,
      "       ОПТ. КОЭФ.ТРАНСФОРМАЦИИ (ВКЛЮЧЕНИЯ)....... M1 = "_cp, Fixed(n.M1));
  Add(r, "   ───────────────────────────────────────────────────────────"_cp,
      "       ───────────────────────────────────────────────────────────"_cp);
  Add(r, "   КОЭФ. ШУМА В РЕЖИМЕ ОПТ. СОГЛАСОВАНИЯ .... K2 = "_cp,
      "       КОЭФ. ШУМА В РЕЖИМЕ ОПТ. СОГЛАСОВАНИЯ .... K2 = "_cp, Fixed(n.K2));
  Add(r, "   ОПТ. КОЭФ.ТРАНСФОРМАЦИИ (ВКЛЮЧЕНИЯ)....... N2 = "_cp,
      "       ОПТ. КОЭФ.ТРАНСФОРМАЦИИ (ВКЛЮЧЕНИЯ)....... N2 = "_cp, Fixed(n.N2));
  Add(r, "   ОПТ. КОЭФ.ТРАНСФОРМАЦИИ (ВКЛЮЧЕНИЯ)....... M2 = "_cp,
      "       ОПТ. КОЭФ.ТРАНСФОРМАЦИИ (ВКЛЮЧЕНИЯ)....... M2 = "_cp, Fixed(n.M2));
  Add(r, ""_cp, ""_cp);
  Add(r, "─────────────────────────────────────────────────────────────────"_cp,
      "     ─────────────────────────────────────────────────────────────────"_cp);
  return r;
}

core::Report BuildRealNoiseReport(const RealNoiseResult& r, core::Language language) {
  if (r.inputs.Bipolar())
    return core::ReportInLanguage(BuildBipolarNoiseReport(r.inputs, r.inputs.bipolar, r.bipolar), language);
  return core::ReportInLanguage(BuildFieldEffectNoiseReport(r.inputs, r.inputs.field_effect, r.field_effect), language);
}

}  // namespace calc
