#include "calc/yparams/yparams_report.h"

#include <gtest/gtest.h>

#include "calc/yparams/yparams_model.h"
#include "core/cp866.h"
#include "core/real48.h"
#include "support/transistor_fixtures.h"
#include "support/report_lines.h"

namespace {

using testing_support::Utf8;
using catalogue::BipolarTransistor;
using catalogue::FieldEffectTransistor;


std::string Rule() {
  std::string s;
  for (int i = 0; i < 66; ++i) s += "─";
  return s;
}

using transistor_fixtures::DefaultBipolar;
using transistor_fixtures::DefaultFieldEffect;

TEST(BipolarYReport, FormDefaultsAtTenMegahertzBothVersions) {
  const BipolarTransistor t = DefaultBipolar();
  const core::Report r = calc::BuildBipolarYReport(calc::ComputeBipolarModel(t, 1e7L).y, 1e7L, t);
  const std::vector<std::string> body = {
      "",
      "┌─────────────────────┬─────────────────────────┐",
      "│ Транзистор          │        Неизвес.         │",
      "├─────────────────────┴─────────────────────────┤",
      "│                  F =     10.000 МГЦ           │",
      "├───────────────────────────────────────────────┤",
      "│   H21э =    100.000        F.гр =  1.0E+0009  │",
      "│   C.к  =  5.0E-0012        T.к  =  5.0E-0012  │",
      "│   I.к  =      5.000 ма      W   =          1  │",
      "├───────────────────────────────────────────────┤",
      "│                  Y = G + j*B                  │",
      "├───────────┬─────────────────┬─────────────────┤",
      "│           │        G        │        B        │",
      "├───────────┼─────────────────┼─────────────────┤",
      "│    Y11    │   1.97264 МСМ   │   1.96489 МСМ   │",
      "├───────────┼─────────────────┼─────────────────┤",
      "│    Y12    │  -0.00062 МСМ   │  -0.31354 МСМ   │",
      "├───────────┼─────────────────┼─────────────────┤",
      "│    Y21    │ 194.92722 МСМ   │  -0.38377 МСМ   │",
      "├───────────┼─────────────────┼─────────────────┤",
      "│    Y22    │   0.10012 МСМ   │   0.37601 МСМ   │",
      "└───────────┴─────────────────┴─────────────────┘",
      "",
      Rule(),
  };
  std::vector<std::string> screen = {"  РАСЧЕТ У-ПАРАМЕТРОВ БИПОЛЯРНОГО ТРАНЗИСТОРА"};
  screen.insert(screen.end(), body.begin(), body.end());
  std::vector<std::string> file = {"     РАСЧЕТ У-ПАРАМЕТРОВ ТРАНЗИСТОРА"};
  file.insert(file.end(), body.begin(), body.end());
  EXPECT_EQ(Utf8(r.screen), screen);
  EXPECT_EQ(Utf8(r.file), file);
}

TEST(FieldEffectYReport, FormDefaultsAtTenMegahertzBothVersionsAlike) {
  const FieldEffectTransistor t = DefaultFieldEffect();
  const core::Report r = calc::BuildFieldEffectYReport(calc::ComputeFieldEffectModel(t, 1e7L).y, 1e7L, t);
  const std::vector<std::string> expected = {
      "    РАСЧЕТ У-ПАРАМЕТРОВ ПОЛЕВОГО ТРАНЗИСТОРА",
      "",
      "┌─────────────────────┬─────────────────────────┐",
      "│ Транзистор          │        Неизвестн        │",
      "├─────────────────────┴─────────────────────────┤",
      "│                F =     10.000 МГЦ             │",
      "├───────────────────────────────────────────────┤",
      "│   R_zi =  1.0E+0008       C_cio =  2.0E-0012  │",
      "│   R_ci =  1.0E+0005       C_zio =  5.0E-0012  │",
      "│   R_i  =     40.000       C_zco =  1.0E-0012  │",
      "│                  S =      4.000 мА            │",
      "├───────────────────────────────────────────────┤",
      "│                  Y = G + j*B                  │",
      "├───────────┬─────────────────┬─────────────────┤",
      "│           │        G        │        B        │",
      "├───────────┼─────────────────┼─────────────────┤",
      "│    Y11    │   0.00395 МСМ   │   0.37699 МСМ   │",
      "├───────────┼─────────────────┼─────────────────┤",
      "│    Y12    │   0.00000 МСМ   │  -0.06283 МСМ   │",
      "├───────────┼─────────────────┼─────────────────┤",
      "│    Y21    │   3.44828 МСМ   │  -0.06283 МСМ   │",
      "├───────────┼─────────────────┼─────────────────┤",
      "│    Y22    │   0.01000 МСМ   │   0.06283 МСМ   │",
      "└───────────┴─────────────────┴─────────────────┘",
      "",
      Rule(),
  };
  EXPECT_EQ(Utf8(r.screen), expected);
  EXPECT_EQ(Utf8(r.file), expected);
}

TEST(YReports, NameWrittenAsStoredShiftsTheBorderWhenShort) {
  BipolarTransistor t = DefaultBipolar();
  t.name = "KT3";  // a catalogue line shorter than the name's columns
  const auto bipolar = calc::BuildBipolarYReport({}, 1e7L, t);
  EXPECT_EQ(core::Cp866ToUtf8(bipolar.screen[3]), "│ Транзистор          │        KT3        │");
  FieldEffectTransistor p = DefaultFieldEffect();
  p.name = "КП303Е   "_cp;
  EXPECT_EQ(core::Cp866ToUtf8(calc::BuildFieldEffectYReport({}, 1e7L, p).file[3]),
            "│ Транзистор          │        КП303Е           │");
}

TEST(ImpossibleCalculationLines, NameTheTransistorAndTheFigureInEitherLanguage) {
  const auto lines =
      calc::ImpossibleCalculationLines("КТ315Б   "_cp, core::Msg::kRefusalIkZero, core::Language::kRussian);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(core::Cp866ToUtf8(lines[0]), "РАСЧЕТ НЕВОЗМОЖЕН");
  EXPECT_EQ(core::Cp866ToUtf8(lines[2]), "Транзистор КТ315Б:");
  EXPECT_EQ(core::Cp866ToUtf8(lines[3]), "ток коллектора Iк = 0");
  // The name is data: it stands as it is in English too.
  const auto english =
      calc::ImpossibleCalculationLines("КТ315Б   "_cp, core::Msg::kRefusalIkZero, core::Language::kEnglish);
  ASSERT_EQ(english.size(), lines.size());
  EXPECT_EQ(core::Cp866ToUtf8(english[2]), "Transistor КТ315Б:");
  EXPECT_EQ(english[3], "collector current I_k = 0");
}

}  // namespace
