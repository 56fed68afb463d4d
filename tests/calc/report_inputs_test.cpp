// No report states a given non-zero value as zero: where a line's fixed form
// would show only zeros, both versions write the exponent form of the same
// width; a value with a non-zero digit keeps the fixed form, and zero stays
// zero.  Every line of given values of every report, both versions.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "calc/allowable_noise/allowable_noise_model.h"
#include "calc/allowable_noise/allowable_noise_report.h"
#include "calc/filter/filter_model.h"
#include "calc/filter/filter_report.h"
#include "calc/real_noise/real_noise_model.h"
#include "calc/real_noise/real_noise_report.h"
#include "calc/yparams/yparams_model.h"
#include "calc/yparams/yparams_report.h"
#include "core/cp866.h"
#include "core/number_format.h"
#include "support/filter_fixtures.h"
#include "support/transistor_fixtures.h"

namespace {

using core::Real;

// A report with every given value set to v in the unit its line shows.
using Build = std::function<core::Report(Real v)>;

core::Report YBipolar(Real v) {
  auto t = transistor_fixtures::DefaultBipolar();
  t.h21 = v;
  t.I_k = v;
  return calc::BuildBipolarYReport(calc::YParameters{}, v * 1e6L, t);
}

core::Report YFieldEffect(Real v) {
  auto t = transistor_fixtures::DefaultFieldEffect();
  t.R_i = v;
  t.S = v * 0.001L;
  return calc::BuildFieldEffectYReport(calc::YParameters{}, v * 1e6L, t);
}

calc::RealNoiseInputs NoiseInputs(Real v) {
  calc::RealNoiseInputs in;
  in.M = in.N = in.G_i = in.Go = in.I_k = v;
  in.F = v * 1e6L;
  return in;
}

core::Report BipolarNoise(Real v) {
  auto t = transistor_fixtures::DefaultBipolar();
  t.h21 = t.I_k = v;
  t.f_gr = v * 1e6L;
  t.t_k = t.C_k = v * 1e-12L;
  return calc::BuildBipolarNoiseReport(NoiseInputs(v), t, calc::BipolarNoiseResults{});
}

core::Report FieldEffectNoise(Real v) {
  auto t = transistor_fixtures::DefaultFieldEffect();
  t.R_i = v;
  t.C_cio = t.C_zio = t.C_zco = v * 1e-12L;
  t.S = v * 0.001L;
  return calc::BuildFieldEffectNoiseReport(NoiseInputs(v), t, calc::FieldEffectNoiseResults{});
}

Build Allowable(int receiver_case) {
  return [receiver_case](Real v) {
    calc::AllowableNoiseInputs in;
    in.Ea = v * 1e-6L;
    in.Pc = v * 1e-12L;
    in.rA = in.D = in.M = in.Hd = in.N = in.d0 = v;
    in.Fv = v * 1000;
    in.f = v * 1e6L;
    in.Ck = v * 1e-12L;
    in.Ta = 273 + v;
    calc::AllowableNoiseFigure r;
    r.computed = true;
    r.Bn = v * 1000;
    r.Nadm = 2;
    return calc::BuildAllowableNoiseReport(static_cast<calc::ReceiverCase>(receiver_case), in, r);
  };
}

// The filter's given values; the rest as the defaults design them.
core::Report Filter(Real v) {
  calc::filter::FilterInputs in = filter_fixtures::DefaultInputs();
  calc::filter::FilterResult r = calc::filter::Calculate(in);
  in.Fc = in.dFsp = in.Fstart = in.Fend = in.Fstep = v * 1000;
  in.Se = in.Se07 = v;
  r.design.Fp = v * 1000;
  r.design.de = v;
  return calc::filter::BuildFilterReport(in, r);
}

// How a line's versions write its value when it has digits to show.
enum Form { kFixed, kScreenExponent, kFileExponent };

struct Line {
  Line(const char* l, Form f = kFixed) : label(l), form(f) {}
  const char* label;  // a text the line holds (UTF-8), the same in both versions
  Form form;
};

struct Case {
  const char* report;
  Build build;
  // The lines of given values that show them in a fixed form in at least
  // one version.
  std::vector<Line> lines;
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"Y bipolar", YBipolar, {"│                  F = ", "H21э = ", "I.к  = "}},
      {"Y field effect", YFieldEffect, {"│                F = ", "R_i  = ", "S = "}},
      {"real noise bipolar",
       BipolarNoise,
       {"M  = ", "N  = ", {"ИСТОЧНИКА, СИМ", kScreenExponent}, {"КОНТУРА, СИМ", kScreenExponent}, "Fc = ", "Ik = ", "H21э ....", "[МГц] ....", "ТК [пс] ....",
        "СK [пф] ....", "IК [ма] ...."}},
      {"real noise field effect",
       FieldEffectNoise,
       {"M  = ", "N  = ", {"ИСТОЧНИКА, СИМ", kScreenExponent}, {"КОНТУРА, СИМ", kScreenExponent}, "F  = ", "R_и, Ом ....", "С_cи, пФ  ....", "С_зи, пФ ....",
        "С_зс, пФ ....", "S, ма/В ...."}},
      {"allowable 1 FM unmatched",
       Allowable(1),
       {"Еа [мкВ] ....", "Pc [пВт] ....", "ПОЛОСА [КГц] ....", "D [раз] ....", "Та [Грд.C] ....", "Fв [кГц] ....",
        "ИНДЕКС МОДУЛЯЦИИ М "}},
      {"allowable 2 FM matched",
       Allowable(2),
       {"Pc [пВт] ....", "ПОЛОСА [КГц] ....", "D [раз] ....", "Та [Грд.C] ....", "Fв [кГц] ....",
        "ИНДЕКС МОДУЛЯЦИИ М ", "АНТЕННЫ [Ом] ...."}},
      {"allowable 3 AM unmatched",
       Allowable(3),
       {"Еа [мкВ] ....", "Pc [пВт] ....", "ПОЛОСА [КГц] ....", "D [раз] ....", "Та [Грд.C] ...."}},
      {"allowable 4 AM matched",
       Allowable(4),
       {"Pc [пВт] ....", "ПОЛОСА [КГц] ....", "D [раз] ....", "Та [Грд.C] ....", "АНТЕННЫ [Ом] ...."}},
      {"allowable 5 AM magnetic",
       Allowable(5),
       {"Еа  [мкВ/М]....", "Еа [мкВ/М] ....", "Нd [M] ....", "ПОЛОСА [КГц] ....", "D [раз] ....",
        "Та [Грд.C] ....", "ТРАНЗИСТОРА N ....", "d0 [раз] ....", "Cк [пФ] ....", "f [МГц] ...."}},
      {"allowable 6 FM magnetic",
       Allowable(6),
       {"Еа  [мкВ/М]....", "Еа [мкВ/М] ....", "Нd [M] ....", "ПОЛОСА [КГц] ....", "D [раз] ....",
        "Та [Грд.C] ....", "ТРАНЗИСТОРА N ....", "d0 [раз] ....", "Cк [пФ] ....", "Fв [кГц] ....",
        "ИНДЕКС МОДУЛЯЦИИ М ", "f [МГц] ...."}},
      {"filter",
       Filter,
       {"Fс [кГц] ....", "F_п [кГц] ..", "ПОБОЧНОМУ КАНАЛУ ....", "S_с.к [дБ] .", "S(П) [дБ] ....", "КОНТУРА D ....",
        {"F_нач [кГц] ....", kFileExponent}, {"F_кон [кГц] ....", kFileExponent}, "F_ш [кГц] ...."}},
  };
  return cases;
}

// The values (10 characters: right after a label that ends in "= ", else
// at the end of the line) of the lines of a version that hold the label.
std::vector<std::string> Holding(const core::Lines& version, std::string_view label) {
  std::vector<std::string> out;
  for (const std::string& line : version) {
    const std::string utf8 = core::Cp866ToUtf8(line);
    const std::size_t at = utf8.find(label);
    if (at == std::string::npos) continue;
    if (label.ends_with("= "))
      out.push_back(utf8.substr(at + label.size(), 10));
    else
      out.push_back(utf8.size() >= 10 ? utf8.substr(utf8.size() - 10) : utf8);
  }
  return out;
}

TEST(ReportInputs, AValueThatWouldShowAsZerosIsWrittenInExponentForm) {
  int checked = 0;
  for (const Case& c : Cases()) {
    const core::Report tiny = c.build(1e-5L), small = c.build(0.0006L), zero = c.build(0);
    for (const Line& line : c.lines)
      for (core::Lines core::Report::*version : {&core::Report::screen, &core::Report::file}) {
        const bool screen = version == &core::Report::screen;
        SCOPED_TRACE(std::string(c.report) + ", " + (screen ? "screen: " : "file: ") + line.label);
        const auto values = Holding(tiny.*version, line.label);
        // Two spellings of the magnetic antenna's field strength: one a version.
        if (values.empty() && std::string_view(line.label).starts_with("Еа ")) continue;
        ASSERT_EQ(values.size(), 1u);
        ++checked;
        EXPECT_EQ(values[0], " 1.0E-0005");
        const bool exponent = line.form == (screen ? kScreenExponent : kFileExponent);
        const auto kept = Holding(small.*version, line.label);
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept[0], exponent ? " 6.0E-0004" : "     0.001");
        const auto none = Holding(zero.*version, line.label);
        ASSERT_EQ(none.size(), 1u);
        EXPECT_EQ(none[0], exponent ? " 0.0E+0000" : "     0.000");
      }
  }
  EXPECT_EQ(checked, 2 * 80);  // 80 lines in two versions
}

TEST(ReportInputs, FormatInput) {
  const struct {
    Real value;
    int width, decimals;
    const char* text;
  } cases[] = {
      {1e-5L, 10, 3, " 1.0E-0005"},      // zeros: the exponent form instead
      {-1e-5L, 10, 3, "-1.0E-0005"},     // "-0.000" misstates it too
      {0.0004L, 10, 3, " 4.0E-0004"},
      {0.0006L, 10, 3, "     0.001"},    // a non-zero digit: as it was
      {0, 10, 3, "     0.000"},          // zero is zero
      {0.4L, 10, 0, " 4.0E-0001"},
      {0.6L, 10, 0, "         1"},
      {1234.5L, 10, 3, "  1234.500"},
      {1e-5L, 10, -1, " 1.0E-0005"},     // the exponent form as it is
      {2.5e-4L, 12, 3, " 2.500E-0004"},  // the same width
  };
  for (const auto& c : cases)
    EXPECT_EQ(core::FormatInput(c.value, c.width, c.decimals), c.text) << static_cast<double>(c.value);
}

}  // namespace
