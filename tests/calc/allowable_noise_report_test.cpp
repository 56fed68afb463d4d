#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "calc/allowable_noise/allowable_noise_form.h"
#include "calc/allowable_noise/allowable_noise_model.h"
#include "calc/allowable_noise/allowable_noise_report.h"
#include "core/cp866.h"
#include "core/real48.h"
#include "dialogue/allowable_noise_dialogue.h"
#include "support/report_lines.h"

namespace {

using testing_support::Utf8;
using calc::AllowableNoiseInputs;
using calc::Real;
using core::StoreReal48;

const std::string kRule =
    "───────────────────────────────────────────────────────────────";

// A receiver case by the number the results give it.
calc::ReceiverCase Case(int n) { return static_cast<calc::ReceiverCase>(n); }

core::Report Report(int c, AllowableNoiseInputs in, Real g11 = 0) {
  const auto r = calc::ComputeAllowableNoiseFigure(Case(c), in, g11);
  EXPECT_TRUE(r.computed);
  return calc::BuildAllowableNoiseReport(Case(c), in, r);
}

AllowableNoiseInputs Case1Defaults() {
  AllowableNoiseInputs in;
  in.Ta = 293;
  in.Ea = StoreReal48(5 * 1e-6L);
  in.D = 10;
  in.Fv = 10000;
  in.M = 5;
  in.rA = 25;
  return in;
}

AllowableNoiseInputs Case4Defaults() {
  AllowableNoiseInputs in;
  in.Ta = 293;
  in.Pc = StoreReal48(0.5L * 1e-12L);
  in.rA = 75;
  in.Ea = StoreReal48(StoreReal48(std::sqrt(in.Pc * in.rA) * 1e6L) * 1e-6L);
  in.D = 1000;
  in.Fv = 3500;
  return in;
}

AllowableNoiseInputs Case6Defaults() {
  AllowableNoiseInputs in;
  in.Ta = 293;
  in.f = 1e7L;
  in.Ea = StoreReal48(50 * 1e-6L);
  in.Hd = StoreReal48(0.02L);
  in.D = 10;
  in.Fv = 10000;
  in.N = StoreReal48(0.1L);
  in.d0 = StoreReal48(0.007L);
  in.Ck = StoreReal48(100 * 1e-12L);
  in.M = 5;
  return in;
}

TEST(BuildAllowableNoiseReport, Case1WithTheDefaults) {
  const auto report = Report(1, Case1Defaults());
  const std::vector<std::string> screen = {
      "РАСЧЕТ ДОПУСТИМОГО КОЭФФИЦИЕНТА ШУМА",
      "",
      "ИСХОДНЫЕ ДАННЫЕ:                                             ",
      "",
      "    ЧМ РПрУ С НЕСОГЛАСОВАННОЙ АНТЕННОЙ",
      "    ЭДС В АНТЕННЕ Еа [мкВ] ..................................      5.000",
      "    Pc [пВт] ................................................      1.000",
      "    ШУМОВАЯ ПОЛОСА [КГц] ....................................    181.193",
      "    ОТНОШЕНИЕ СИГНАЛ/ШУМ ПЕРЕД ДЕТЕКТОРОМ D [раз] ...........     10.000",
      "    ТЕМПЕРАТУРА ОКРУЖАЮЩЕЙ СРЕДЫ Та [Грд.C] .................     20.000",
      "    ЧАСТОТА МОДУЛЯЦИИ Fв [кГц] ..............................     10.000",
      "    ИНДЕКС МОДУЛЯЦИИ М    ...................................      5.000",
      "",
      "РЕЗУЛЬТАТЫ РАСЧЕТОВ:",
      "    ДОПУСТИМЫЙ КОЭФФИЦИЕНТ ШУМА, раз ................     34.123",
      "                                  дБ ................     15.331",
      "",
      kRule,
  };
  const std::vector<std::string> file = {
      "     РАСЧЕТ ДОПУСТИМОГО КОЭФФИЦИЕНТА ШУМА",
      "",
      "     ИСХОДНЫЕ ДАННЫЕ:",
      "",
      "        ЧМ РПрУ С НЕСОГЛАСОВАННОЙ АНТЕННОЙ",
      "       ЭДС В АНТЕННЕ Еа [мкВ] .................................      5.000",
      "       Pc [пВт] ................................................      1.000",
      "       ШУМОВАЯ ПОЛОСА [КГц] ....................................    181.193",
      "       ОТНОШЕНИЕ СИГНАЛ/ШУМ ПЕРЕД ДЕТЕКТОРОМ D [раз] ..........     10.000",
      "       ТЕМПЕРАТУРА ОКРУЖАЮЩЕЙ СРЕДЫ Та [Грд.C] .................     20.000",
      "       ЧАСТОТА МОДУЛЯЦИИ Fв [кГц] ..............................     10.000",
      "       ИНДЕКС МОДУЛЯЦИИ М    ...................................      5.000",
      "",
      "     РЕЗУЛЬТАТЫ РАСЧЕТОВ:",
      "",
      "       ДОПУСТИМЫЙ КОЭФФИЦИЕНТ ШУМА, раз...............     34.123",
      "                                     дБ...............     15.331",
      "",
      "     " + kRule,
  };
  EXPECT_EQ(Utf8(report.screen), screen);
  EXPECT_EQ(Utf8(report.file), file);
  // The rule is 63 box-drawing characters of the console code page.
  EXPECT_EQ(report.screen.back(), std::string(63, '\xC4'));
}

TEST(BuildAllowableNoiseReport, Case4PutsTheAntennaResistanceAfterTheTemperature) {
  const auto report = Report(4, Case4Defaults());
  const std::vector<std::string> screen = {
      "РАСЧЕТ ДОПУСТИМОГО КОЭФФИЦИЕНТА ШУМА",
      "",
      "ИСХОДНЫЕ ДАННЫЕ:                                             ",
      "",
      "    АМ РПрУ С СОГЛАСОВАННОЙ АНТЕННОЙ",
      "    Pc [пВт] ................................................      0.500",
      "    ШУМОВАЯ ПОЛОСА [КГц] ....................................      7.700",
      "    ОТНОШЕНИЕ СИГНАЛ/ШУМ ПЕРЕД ДЕТЕКТОРОМ D [раз] ...........   1000.000",
      "    ТЕМПЕРАТУРА ОКРУЖАЮЩЕЙ СРЕДЫ Та [Грд.C] .................     20.000",
      "    СОПРОТИВЛЕНИЕ АНТЕННЫ [Ом] ..............................     75.000",
      "",
      "РЕЗУЛЬТАТЫ РАСЧЕТОВ:",
      "    ДОПУСТИМЫЙ КОЭФФИЦИЕНТ ШУМА, раз ................     15.986",
      "                                  дБ ................     12.037",
      "",
      kRule,
  };
  const std::vector<std::string> file = {
      "     РАСЧЕТ ДОПУСТИМОГО КОЭФФИЦИЕНТА ШУМА",
      "",
      "     ИСХОДНЫЕ ДАННЫЕ:",
      "",
      "        АМ РПрУ С СОГЛАСОВАННОЙ АНТЕННОЙ",
      "       Pc [пВт] ................................................      0.500",
      "       ШУМОВАЯ ПОЛОСА [КГц] ....................................      7.700",
      "       ОТНОШЕНИЕ СИГНАЛ/ШУМ ПЕРЕД ДЕТЕКТОРОМ D [раз] ..........   1000.000",
      "       ТЕМПЕРАТУРА ОКРУЖАЮЩЕЙ СРЕДЫ Та [Грд.C] .................     20.000",
      "       СОПРОТИВЛЕНИЕ АНТЕННЫ [Ом] ..............................     75.000",
      "",
      "     РЕЗУЛЬТАТЫ РАСЧЕТОВ:",
      "",
      "       ДОПУСТИМЫЙ КОЭФФИЦИЕНТ ШУМА, раз...............     15.986",
      "                                     дБ...............     12.037",
      "",
      "     " + kRule,
  };
  EXPECT_EQ(Utf8(report.screen), screen);
  EXPECT_EQ(Utf8(report.file), file);
}

TEST(BuildAllowableNoiseReport, Case2PutsTheAntennaResistanceAfterTheIndex) {
  AllowableNoiseInputs in = Case1Defaults();
  in.Pc = StoreReal48(0.2L * 1e-12L);
  in.rA = 75;
  const auto screen = Utf8(Report(2, in).screen);
  ASSERT_EQ(screen.size(), 18u);
  EXPECT_EQ(screen[4], "    ЧМ РПрУ С СОГЛАСОВАННОЙ АНТЕННОЙ");
  EXPECT_EQ(screen[5], "    Pc [пВт] ................................................      0.200");
  EXPECT_EQ(screen[8], "    ТЕМПЕРАТУРА ОКРУЖАЮЩЕЙ СРЕДЫ Та [Грд.C] .................     20.000");
  EXPECT_EQ(screen[9], "    ЧАСТОТА МОДУЛЯЦИИ Fв [кГц] ..............................     10.000");
  EXPECT_EQ(screen[10], "    ИНДЕКС МОДУЛЯЦИИ М    ...................................      5.000");
  EXPECT_EQ(screen[11], "    СОПРОТИВЛЕНИЕ АНТЕННЫ [Ом] ..............................     75.000");
  EXPECT_EQ(screen[12], "");
  EXPECT_EQ(screen[15], "                                  дБ ................     14.350");
}

TEST(BuildAllowableNoiseReport, Case6AddsTheCircuitAndTheWorkingFrequency) {
  const auto report = Report(6, Case6Defaults(), 0.001L);
  const std::vector<std::string> screen_inputs = {
      "    ЧМ РПрУ С МАГНИТНОЙ АНТЕННОЙ",
      "    НАПРЯЖЕННОСТЬ ПОЛЯ Еа  [мкВ/М]............................    50.000",
      "    ДЕЙСТВУЮЩАЯ ВЫСОТА  АНТЕННЫ Нd [M] ......................      0.020",
      "    ШУМОВАЯ ПОЛОСА [КГц] ....................................    164.721",
      "    ОТНОШЕНИЕ СИГНАЛ/ШУМ ПЕРЕД ДЕТЕКТОРОМ D [раз] ...........     10.000",
      "    ТЕМПЕРАТУРА ОКРУЖАЮЩЕЙ СРЕДЫ Та [Грд.C] .................     20.000",
      "    КОЭФФИЦИЕНТ ВКЛЮЧЕНИЯ СО СТОРОНЫ ТРАНЗИСТОРА N ..........      0.100",
      "    СОБСТВЕННОЕ ЗАТУХАНИЕ КОНТУРА d0 [раз] ..................      0.007",
      "    ЕМКОСТЬ КОНТУРА Cк [пФ] .................................    100.000",
      "    ЧАСТОТА МОДУЛЯЦИИ Fв [кГц] ..............................     10.000",
      "    ИНДЕКС МОДУЛЯЦИИ М    ...................................      5.000",
      "    РАБОЧАЯ ЧАСТОТА f [МГц] .................................     10.000",
      "",
      "РЕЗУЛЬТАТЫ РАСЧЕТОВ:",
      "    ДОПУСТИМЫЙ КОЭФФИЦИЕНТ ШУМА, раз ................     27.451",
      "                                  дБ ................     14.386",
  };
  const auto screen = Utf8(report.screen);
  ASSERT_EQ(screen.size(), 4 + screen_inputs.size() + 2);
  EXPECT_EQ(std::vector<std::string>(screen.begin() + 4, screen.end() - 2), screen_inputs);
  const auto file = Utf8(report.file);
  ASSERT_EQ(file.size(), screen.size() + 1);
  EXPECT_EQ(file[5], "       НАПРЯЖЕННОСТЬ ПОЛЯ Еа [мкВ/М] ...........................    50.000");
  EXPECT_EQ(file[15], "       РАБОЧАЯ ЧАСТОТА f [МГц] .................................     10.000");
}

TEST(BuildAllowableNoiseReport, LargeValuesMakeTheLineLongerAndNothingIsCut) {
  // The widest FM bandwidth: 20 MHz modulation, index 20 -> 1.1e6 kHz, and a
  // strong signal for a noise figure in the millions.
  AllowableNoiseInputs in = Case1Defaults();
  in.Fv = 2e7L;
  in.M = 20;
  in.Ea = StoreReal48(5000 * 1e-6L);
  const auto report = Report(1, in);
  const auto screen = Utf8(report.screen);
  EXPECT_EQ(screen[7], "    ШУМОВАЯ ПОЛОСА [КГц] .................................... 1120773.982");
  const auto file = Utf8(report.file);
  EXPECT_EQ(file[7], "       ШУМОВАЯ ПОЛОСА [КГц] .................................... 1120773.982");
  EXPECT_EQ(screen[5], "    ЭДС В АНТЕННЕ Еа [мкВ] ..................................   5000.000");
  EXPECT_EQ(screen[6], "    Pc [пВт] ................................................ 1000000.000");
}

TEST(BuildAllowableNoiseReport, AFigureBeyondTheNumberRangeIsGivenAsALowerBound) {
  // rA at its smallest with the strongest signal: Nadm would be some 1e51.
  AllowableNoiseInputs in = Case1Defaults();
  in.rA = StoreReal48(1e-38L);
  in.Ea = StoreReal48(5000 * 1e-6L);
  const auto screen = Utf8(Report(1, in).screen);
  ASSERT_EQ(screen.size(), 18u);
  EXPECT_EQ(screen[14], "    ДОПУСТИМЫЙ КОЭФФИЦИЕНТ ШУМА, раз ................ БОЛЕЕ 1.7E+0038");
  EXPECT_EQ(screen[15], "                                  дБ ................ БОЛЕЕ   382.308");
}

TEST(BuildAllowableNoiseReport, UnreachableRatioIsSaidInPlaceOfTheDecibels) {
  AllowableNoiseInputs in = Case4Defaults();
  in.Pc = StoreReal48(0.00001L * 1e-12L);
  const auto r = calc::ComputeAllowableNoiseFigure(Case(4), in);
  ASSERT_TRUE(r.computed);
  ASSERT_LE(r.Nadm, 0);
  const auto report = calc::BuildAllowableNoiseReport(Case(4), in, r);
  const auto screen = Utf8(report.screen);
  ASSERT_EQ(screen.size(), 16u);  // every input line is still there
  EXPECT_EQ(screen[5], "    Pc [пВт] ................................................  1.0E-0005");
  EXPECT_EQ(screen[9], "    СОПРОТИВЛЕНИЕ АНТЕННЫ [Ом] ..............................     75.000");
  EXPECT_EQ(screen[12], "    ДОПУСТИМЫЙ КОЭФФИЦИЕНТ ШУМА, раз ................     -0.073");
  EXPECT_EQ(screen[13], "    ТРЕБУЕМОЕ ОТНОШЕНИЕ С/Ш D ПРИ ЭТОМ СИГНАЛЕ НЕДОСТИЖИМО");
  const auto file = Utf8(report.file);
  ASSERT_EQ(file.size(), 17u);
  EXPECT_EQ(file[14], "       ТРЕБУЕМОЕ ОТНОШЕНИЕ С/Ш D ПРИ ЭТОМ СИГНАЛЕ НЕДОСТИЖИМО");
}

}  // namespace
