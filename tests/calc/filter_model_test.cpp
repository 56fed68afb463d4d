#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "calc/filter/filter_model.h"
#include "calc/filter/filter_report.h"
#include "calc/filter/synthesis.h"
#include "core/cp866.h"
#include "support/filter_fixtures.h"

namespace {

using calc::filter::DesignFault;
using calc::filter::FilterDesign;
using calc::filter::FilterInputs;
using calc::filter::FilterResult;
using calc::filter::LinkFigures;
using core::Real;
using core::StoreReal48;
using filter_fixtures::DefaultInputs;

// The design of in with links of damping de, evaluated: the result as
// Calculate gives it, but for a damping of our choice.
FilterResult Evaluated(const FilterInputs& in, Real de) {
  FilterResult r;
  r.design = calc::filter::DesignFilter(in, de);
  if (r.Designed()) r.response = calc::filter::EvaluateFilter(in, r.design);
  return r;
}

// Cut-off frequencies and damping of our choice, for the link functions.
FilterDesign Links(Real fL, Real fH, Real de, Real N = 3) {
  FilterDesign d;
  d.Fc = 1e7L;
  d.fL = fL;
  d.fH = fH;
  d.de = de;
  d.N = N;
  return d;
}

TEST(EquivalentDamping, DefaultCircuit) {
  const Real de = calc::filter::EquivalentDamping(DefaultInputs());
  // rho = 265.258 ohm, Ge = 3.27699e-4 S.
  EXPECT_NEAR(de, 0.0869249, 5e-8);
  EXPECT_EQ(de, StoreReal48(de));
}

TEST(EquivalentDamping, LoadsThroughTheirCouplingOnly) {
  struct Case {
    const char* name;
    Real F, m, n, Gs, g11, Ck, d0;
  };
  // Magnetic antenna (m = 0): the source conductance drops out, whatever it is.
  const Real with_small_source = calc::filter::EquivalentDamping(1e7L, 0, 0.1L, 1e-14L, 0.004L, 60e-12L, 0.01L);
  const Real with_large_source = calc::filter::EquivalentDamping(1e7L, 0, 0.1L, 1000, 0.004L, 60e-12L, 0.01L);
  EXPECT_EQ(with_small_source, with_large_source);
  EXPECT_GT(with_small_source, StoreReal48(0.01L));  // the transistor still loads it

  // m = n = 0: only the circuit's own losses, independent of F and Ck.
  const Case unloaded[] = {
      {"defaults", 1e7L, 0, 0, 0.025L, 0.004L, 60e-12L, 0.01L},
      {"low frequency, large capacitance", 1.0L, 0, 0, 1000, 1000, 1e7L, 0.37L},
      {"highest frequency, tiny capacitance", 1e11L, 0, 0, 1e-14L, 1e-12L, 1e-30L, 1e-12L},
      {"largest damping", 123.0L, 0, 0, 5, 5, 1e-9L, 1000},
  };
  for (const auto& c : unloaded) {
    const Real de = calc::filter::EquivalentDamping(c.F, c.m, c.n, c.Gs, c.g11, c.Ck, c.d0);
    EXPECT_NEAR(de, StoreReal48(c.d0), StoreReal48(c.d0) * 1e-11L) << c.name;
  }
}

TEST(SeriesArcTan, NineTermSeriesNotTheTrueArcTangent) {
  struct Case {
    Real x, expected, tolerance;
  };
  const Case cases[] = {
      {0, 0, 0},
      {1, 0.7853981633974483L, 0},
      {-1, -0.7853981633974483L, 0},
      {0.99L, 0.80347, 1e-5L},     // atan gives 0.7804 here
      {-0.99L, -0.80347, 1e-5L},
      {2, 1.107149L, 1e-6L},
      {-2, -1.107149L, 1e-6L},
      {0.5L, std::atan(0.5L), 1e-7L},
      {1e30L, 1.5707963267948966L - 1e-30L, 1e-18L},
      {core::kReal48Max, 1.5707963267948966L, 1e-18L},
      {core::kReal48Min, core::kReal48Min, core::kReal48Min * 1e-12L},
  };
  for (const auto& c : cases) {
    const Real got = calc::filter::SeriesArcTan(c.x);
    EXPECT_TRUE(std::isfinite(got)) << static_cast<double>(c.x);
    EXPECT_NEAR(got, c.expected, c.tolerance) << static_cast<double>(c.x);
  }
  EXPECT_GT(calc::filter::SeriesArcTan(0.99L) - std::atan(0.99L), 0.02L);
}

// A link's a runs from -1 at fL to +1 at fH; without losses (b = 0) the link
// passes that band unattenuated and stops what lies outside it, where
// c = |a|.
TEST(Link, ALosslessLinkPassesBetweenItsCutOffsAndStopsOutside) {
  const FilterDesign d = Links(9e6L, 11e6L, 0);
  struct Case {
    const char* name;
    Real f, a;
    bool passed;
  };
  const Real f_zero = std::sqrt(2 * d.fL * d.fL * d.fH * d.fH / (d.fL * d.fL + d.fH * d.fH));
  const Case cases[] = {
      {"lower cut-off", 9e6L, -1, true},
      {"a = 0", f_zero, 0, true},
      {"upper cut-off", 11e6L, 1, true},
      {"below the band", 8e6L, 1 + 2 * 81 * (64 - 121) / (64 * (121 - 81.0L)), false},
      {"above the band", 12e6L, 1 + 2 * 81 * (144 - 121) / (144 * (121 - 81.0L)), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LinkFigures link = calc::filter::Link(d, c.f);
    EXPECT_NEAR(link.a, c.a, 1e-9L);
    EXPECT_EQ(link.b, 0);
    EXPECT_NEAR(link.c, c.passed ? 1 : std::abs(c.a), 1e-9L);
    if (c.passed)
      EXPECT_NEAR(calc::filter::LinkAttenuation(link), 0, 1e-3L);
    else
      EXPECT_NEAR(calc::filter::LinkAttenuation(link), 8.6859L * std::acosh(std::abs(c.a)), 1e-8L);
  }
}

TEST(Link, DampingEntersBAloneAndEveryFigureIsStored) {
  const FilterDesign lossless = Links(9e6L, 11e6L, 0), lossy = Links(9e6L, 11e6L, 0.05L);
  for (Real f : {8e6L, 9.5e6L, 1e7L, 10.9e6L, 12e6L}) {
    SCOPED_TRACE(static_cast<double>(f));
    const LinkFigures without = calc::filter::Link(lossless, f), with = calc::filter::Link(lossy, f);
    // The damping enters b alone, in proportion.
    EXPECT_EQ(with.a, without.a);
    EXPECT_NEAR(with.b, -2 * 81e12L * 121e12L * 0.05L / (f * f * (121e12L - 81e12L)), 1e-10L);
    EXPECT_GT(calc::filter::LinkAttenuation(with), calc::filter::LinkAttenuation(without));
    for (Real stored : {with.a, with.b, with.r1, with.r2, with.K, with.c, with.s})
      EXPECT_EQ(stored, StoreReal48(stored));
  }
}

TEST(MismatchLoss, NonPositiveArgumentHasNoLossAndTheSelectivityCountsZero) {
  // A lower cut-off far below zero makes K small and negative, and L negative.
  const FilterDesign d = Links(-1.1916e7L, 1.2e7L, 0.0869L);
  const Real f = 1e5L;
  const LinkFigures link = calc::filter::Link(d, f);
  EXPECT_LT(link.K, 0);
  EXPECT_EQ(calc::filter::MismatchLoss(link), std::nullopt);
  EXPECT_EQ(calc::filter::Selectivity(d, f), StoreReal48(d.N * calc::filter::LinkAttenuation(link)));
  // A sensible link has its loss.
  EXPECT_NE(calc::filter::MismatchLoss(calc::filter::Link(Links(9e6L, 11e6L, 0.0869L), 1e7L)), std::nullopt);
}

TEST(LossFunctions, StayFiniteOnDegenerateCutOffs) {
  // Coinciding cut-offs, a zero cut-off and a zero damping divide by zero in
  // the link quantities; the stored values saturate instead.
  struct Case {
    const char* name;
    Real fL, fH, de, f;
  };
  const Case cases[] = {
      {"fL = fH", 1e7L, 1e7L, 0.1L, 1e7L},
      {"fL = 0", 0, 1e7L, 0.1L, 5e6L},
      {"de = 0 in the band", 9e6L, 1.1e7L, 0, 1e7L},
      {"at the lower cut-off, de = 0", 9e6L, 1.1e7L, 0, 9e6L},
      {"f = 0", 9e6L, 1.1e7L, 0.1L, 0},
  };
  for (const auto& c : cases) {
    const FilterDesign d = Links(c.fL, c.fH, c.de);
    const LinkFigures link = calc::filter::Link(d, c.f);
    const Real la = calc::filter::LinkAttenuation(link);
    const Real ml = calc::filter::MismatchLoss(link).value_or(0);
    const Real s = calc::filter::Selectivity(d, c.f);
    EXPECT_TRUE(std::isfinite(la) && std::isfinite(ml) && std::isfinite(s)) << c.name;
    EXPECT_TRUE(std::isfinite(calc::filter::MismatchAngle(link)) && std::isfinite(link.K) && std::isfinite(link.s))
        << c.name;
  }
}

TEST(DesignFilter, DefaultsOfBothForms) {
  const FilterInputs in = DefaultInputs();
  const FilterDesign d = calc::filter::DesignFilter(in, calc::filter::EquivalentDamping(in));
  ASSERT_EQ(d.fault, DesignFault::kNone);
  EXPECT_EQ(d.passes, 15);
  EXPECT_EQ(d.N, 3);

  struct Value {
    const char* name;
    Real got, expected, tolerance;
  };
  const Value values[] = {
      {"Fp, kHz", d.Fp / 1000, 869.249, 5e-4L},
      {"fL, kHz", d.fL / 1000, 9321.986, 5e-4L},
      {"fH, kHz", d.fH / 1000, 10678.014, 5e-4L},
      {"Fedge, kHz", d.Fedge / 1000, 10000 - 869.249 / 2, 5e-4L},
      {"Fsp, kHz", d.Fsp / 1000, 17000, 0},
      {"A0, dB", d.A0, 15.741, 5e-4L},
      {"S at the band edge, dB", calc::filter::Selectivity(d, d.Fedge), 2.874, 5e-4L},
      {"S on the spurious channel, dB", calc::filter::Selectivity(d, d.Fsp), 39.864, 5e-4L},
      {"K at Fc", calc::filter::Link(d, in.Fc).K, 0.8416, 5e-5L},
      {"TL2, s", d.TL2, 1.0841e-9L, 5e-14L},
      {"TC1, s", d.TC1, 1.5989e-8L, 5e-13L},
      {"TC2, s", d.TC2, 2.0493e-7L, 5e-12L},
  };
  for (const auto& v : values) EXPECT_NEAR(v.got, v.expected, v.tolerance) << v.name;
  // Every stored quantity is a Real48.
  for (Real stored : {d.Fp, d.fL, d.fH, d.Fedge, d.step, d.N, d.A0, d.TL2, d.TC1, d.TC2})
    EXPECT_EQ(stored, StoreReal48(stored));
  // At the signal frequency the selectivity is 0 up to the rounding of A0.
  EXPECT_NEAR(calc::filter::Selectivity(d, in.Fc), 0, 1e-9L);
}

TEST(DesignFilter, NonsenseDesignsAreFlagged) {
  struct Case {
    const char* name;
    Real de, dFsp_khz;
    DesignFault fault;
  };
  const Case cases[] = {
      // The spurious channel inside the wide pass band: N comes out about -373.
      {"N below 1", 0.3L, 1000, DesignFault::kTooFewLinks},
      {"band reaching zero frequency", 2.5L, 7000, DesignFault::kCutoffAtZero},
      {"damping saturating the pass band", core::kReal48Max, 7000, DesignFault::kCutoffAtZero},
      {"pass band below the frequency resolution", 1e-12L, 7000, DesignFault::kZeroBand},
  };
  for (const auto& c : cases) {
    FilterInputs in = DefaultInputs();
    in.dFsp = c.dFsp_khz * 1000;
    const FilterDesign d = calc::filter::DesignFilter(in, StoreReal48(c.de));
    EXPECT_EQ(d.fault, c.fault) << c.name;
    EXPECT_TRUE(std::isfinite(d.N) && std::isfinite(d.A0)) << c.name;
  }

  // The N of the spurious channel inside the band.
  FilterInputs in = DefaultInputs();
  in.dFsp = 1000 * 1000.0L;
  EXPECT_EQ(calc::filter::DesignFilter(in, StoreReal48(0.3L)).N, -373);
}

TEST(DesignFilter, WideningThatNeverReachesTheEdgeAttenuationIsGivenUp) {
  // A pass band as wide as the detuning at 1 GHz: N runs into the millions and
  // the band edge never gets below Se_0.7.
  FilterInputs in = DefaultInputs();
  in.Fc = 1e9L;
  in.dFsp = 1000;
  in.Se07 = 2;
  const FilterDesign d = calc::filter::DesignFilter(in, StoreReal48(1e-6L));
  EXPECT_EQ(d.fault, DesignFault::kEndlessWidening);
  EXPECT_EQ(d.passes, calc::filter::kMaxWideningPasses);
}

// The whole calculation: what the dialogue shows, the reports print, batch
// mode writes and the netlist takes.
TEST(Calculate, DesignEvaluationAndCircuitOfTheInputs) {
  struct Case {
    const char* name;
    void (*change)(FilterInputs&);
    DesignFault fault;
    Real N;
    std::size_t table_points;
    Real R0;  // 0: not designed
  };
  const Case cases[] = {
      {"defaults", [](FilterInputs&) {}, DesignFault::kNone, 3, 22, 3415.451L},
      // Nmax is only reported: three links where it allows one.
      {"at most one circuit", [](FilterInputs& in) { in.Nmax = 1; }, DesignFault::kNone, 3, 22, 3415.451L},
      {"terminated in 50 Ω", [](FilterInputs& in) { in.R0 = 50; }, DesignFault::kNone, 3, 22, 50},
      {"grid beyond the table's bound",
       [](FilterInputs& in) {
         in.Fstart = 1e6L;
         in.Fend = 1e9L;
         in.Fstep = 1000;
       },
       DesignFault::kNone, 3, calc::filter::kMaxTablePoints, 3415.451L},
      // de = 0.3: the spurious channel at 1000 kHz lies in the pass band.
      {"refused",
       [](FilterInputs& in) {
         in.m = in.n = 0;
         in.d0 = StoreReal48(0.3L);
         in.dFsp = 1e6L;
       },
       DesignFault::kTooFewLinks, -373, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FilterInputs in = DefaultInputs();
    c.change(in);
    const FilterResult r = calc::filter::Calculate(in);
    EXPECT_EQ(r.design.fault, c.fault);
    EXPECT_EQ(r.Designed(), c.fault == DesignFault::kNone);
    EXPECT_EQ(r.design.N, c.N);
    EXPECT_EQ(r.design.de, calc::filter::EquivalentDamping(in));
    EXPECT_EQ(r.response.table.size(), c.table_points);
    EXPECT_NEAR(r.circuit.R0, c.R0, 5e-4L);
    if (!r.Designed()) {
      EXPECT_TRUE(r.response.chart.empty());
      EXPECT_EQ(r.circuit.N, 0);
      continue;
    }
    EXPECT_EQ(r.circuit.N, 3);
    EXPECT_EQ(r.circuit.L2, r.design.TL2 * r.circuit.R0);
    EXPECT_EQ(r.response.chart.size(), static_cast<std::size_t>(calc::filter::kChartRows));
    EXPECT_EQ(r.response.table.front().frequency, in.Fstart);
    // The screen's losses are the loop's; the evaluated ones agree with them
    // but for the last digits, and the table takes the evaluated A0.
    EXPECT_EQ(r.response.designed.A0, r.design.A0);
    EXPECT_NEAR(r.response.evaluated.A0, 15.741, 5e-4L);
    EXPECT_NEAR(r.response.evaluated.S_edge, 2.874, 5e-4L);
    EXPECT_NEAR(r.response.evaluated.S_spurious, 39.864, 5e-4L);
    EXPECT_NEAR(r.response.K, 0.8416, 5e-5L);
  }
}

// The chart's rows and the ends of its scale that fall on the table's
// frequencies take the table's selectivities; every one of them, on the
// table or off it, is the selectivity at its own frequency, for each of two
// designs evaluated in turn.
TEST(EvaluateFilter, ChartAndScaleAreTheSelectivitiesAtTheirFrequencies) {
  struct Grid {
    const char* name;
    Real Fstart, Fend, Fstep;
  };
  const Grid grids[] = {
      {"every other row on the table", 9e6L, 11e6L, 1e5L},
      {"rows between the table's points", 9e6L, 11e6L, 7e4L},
      {"the end beyond the table", 9e6L, 11.05e6L, 1e5L},
      {"the end below the start: no table", 11e6L, 9e6L, 1e5L},
  };
  for (const Grid& g : grids) {
    for (Real Fc : {1e7L, 9.5e6L}) {
      SCOPED_TRACE(std::string(g.name) + (Fc == 1e7L ? ", Fc 10 MHz" : ", Fc 9.5 MHz"));
      FilterInputs in = DefaultInputs();
      in.Fc = Fc;
      in.Fstart = g.Fstart;
      in.Fend = g.Fend;
      in.Fstep = g.Fstep;
      const FilterResult r = calc::filter::Calculate(in);
      ASSERT_TRUE(r.Designed());
      FilterDesign evaluated = r.design;
      evaluated.A0 = r.response.evaluated.A0;
      const auto S = [&](Real f) { return calc::filter::Selectivity(evaluated, f); };
      for (const auto& p : r.response.table) EXPECT_EQ(p.selectivity, S(p.frequency)) << p.frequency;
      for (const auto& p : r.response.chart) EXPECT_EQ(p.selectivity, S(p.frequency)) << p.frequency;
      EXPECT_EQ(r.response.chart_full_scale, std::max(S(in.Fstart), S(in.Fend)));
      EXPECT_EQ(r.response.evaluated.S_edge, S(r.design.Fedge));
      EXPECT_EQ(r.response.designed.S_spurious, calc::filter::Selectivity(r.design, r.design.Fsp));
      EXPECT_EQ(r.response.K, calc::filter::Link(r.design, r.design.Fc).K);
    }
  }
}

TEST(FilterModel, NoNaNOrInfinityAnywhereOverTheFormRanges) {
  // Corners of the form ranges; every design either makes sense and reports
  // finite numbers, or is flagged.
  const Real frequencies[] = {1e3L, 1e6L, 1e9L};
  const Real dampings[] = {1e-12L, 1e-6L, 0.01L, 0.5L, 1.99L, 1000, core::kReal48Max};
  const Real detunings[] = {1e3L, 7e6L, 1e9L};
  const Real selectivities[] = {20, 100};
  int designed = 0;
  for (Real Fc : frequencies)
    for (Real de : dampings)
      for (Real dFsp : detunings)
        for (Real Se : selectivities) {
          FilterInputs in = DefaultInputs();
          in.Fc = Fc;
          in.dFsp = dFsp;
          in.Se = Se;
          in.Fstart = std::max(1e3L, StoreReal48(Fc * 0.5L));
          in.Fend = StoreReal48(Fc * 1.5L);
          in.Fstep = std::max(1e3L, StoreReal48(Fc / 20));
          const FilterResult r = Evaluated(in, StoreReal48(de));
          if (!r.Designed()) continue;
          ++designed;
          for (const auto& line : calc::filter::BuildFilterReport(in, r).file) {
            const std::string text = core::Cp866ToUtf8(line);
            EXPECT_EQ(text.find("nan"), std::string::npos) << text;
            EXPECT_EQ(text.find("inf"), std::string::npos) << text;
          }
          for (const auto& p : r.response.table) EXPECT_TRUE(std::isfinite(p.selectivity));
        }
  EXPECT_GT(designed, 10);
}

// The link's a is one quotient plus 1, rounded once when it is stored, and
// the mismatch loss takes 2 / K unrounded: rounding the quotients on their
// own as well shifts the last bit of a and L at some frequencies, which shows
// in the table as "-0.000" against "0.000".
TEST(Link, QuotientsInsideAStoredValueAreNotRoundedOnTheirOwn) {
  const FilterInputs in = DefaultInputs();
  const FilterDesign d = calc::filter::DesignFilter(in, calc::filter::EquivalentDamping(in));
  int twice_rounded_differs = 0;
  for (int i = 0; i <= 2000; ++i) {
    const Real f = StoreReal48(in.Fstart + i * (in.Fend - in.Fstart) / 2000);
    const LinkFigures link = calc::filter::Link(d, f);
    const Real fL = d.fL, fH = d.fH;
    const Real q = 2 * fL * fL * (f * f - fH * fH) / (f * f * (fH * fH - fL * fL));
    ASSERT_EQ(link.a, StoreReal48(q + 1)) << "f = " << static_cast<double>(f);
    twice_rounded_differs += StoreReal48(StoreReal48(q) + 1) != link.a;
  }
  // The sweep does reach frequencies where the two roundings part.
  EXPECT_GT(twice_rounded_differs, 0);
}

}  // namespace
