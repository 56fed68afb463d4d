/*
 * Runs the default filter design through the steps that follow it: rounding parts to preferred
 * series, warning about unusual parts, writing a netlist and spreading the parts at random. Most
 * tests take the result of Calculate as the reference and ask how far a changed circuit moves from
 * it. Losses worked out from the elements must therefore first agree with those of the design, or
 * the later comparisons would say nothing about rounding or tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "calc/filter/e24.h"
#include "calc/filter/filter_model.h"
#include "calc/filter/netlist.h"
#include "calc/filter/parts.h"
#include "core/real48.h"
#include "support/filter_fixtures.h"

namespace {

namespace flt = calc::filter;
using core::Real;

// The border between two neighbours is their geometric mean. Between 9.76 and 10 it is 9.879, so
// 9.8 kΩ goes down and 9.9 kΩ goes up into the next decade. In E24, 95.3 and 95.5 lie on either
// side of 95.39, the border between 91 and 100.
TEST(PreferredValues, NearestOfEachSeriesOnALogarithmicScale) {
  const struct {
    Real value;
    flt::Series series;
    Real nearest;
  } cases[] = {
      {4.6814e-12L, flt::Series::kE12, 4.7e-12L},
      {60e-12L, flt::Series::kE12, 56e-12L},
      {3.7026e-6L, flt::Series::kE12, 3.9e-6L},
      {60e-12L, flt::Series::kE24, 62e-12L},
      {4.6814e-12L, flt::Series::kE96, 4.64e-12L},
      {60e-12L, flt::Series::kE96, 60.4e-12L},
      {9.8e3L, flt::Series::kE96, 9.76e3L},
      {9.9e3L, flt::Series::kE96, 10e3L},  // over the decade
      {1, flt::Series::kE96, 1},
  };
  // Values run from picofarads to kilohms, so the quotient is held against 1; one absolute
  // tolerance could not suit them all.
  for (const auto& c : cases)
    EXPECT_NEAR(static_cast<double>(flt::NearestPreferred(c.value, c.series) / c.nearest), 1, 1e-12)
        << flt::SeriesName(c.series) << " " << static_cast<double>(c.value);
  // E24 as the netlist's header has always named it.
  for (Real v : {60e-12L, 4.6814e-12L, 95.3L, 95.5L, 1.05e6L, 0.0123L})
    EXPECT_NEAR(static_cast<double>(flt::NearestPreferred(v, flt::Series::kE24) / flt::NearestE24(v)), 1, 1e-12);
  // Zero and negative values have no logarithm; the answer is exactly 0 instead of a part.
  EXPECT_EQ(flt::NearestPreferred(0, flt::Series::kE12), 0);
  EXPECT_EQ(flt::NearestPreferred(-1, flt::Series::kE96), 0);
}

TEST(RoundedParts, TheDesignedCircuitGivesTheDesignsLossesAndRoundingMovesThem) {
  const flt::FilterInputs in = filter_fixtures::DefaultInputs();
  const flt::FilterResult r = flt::Calculate(in);
  ASSERT_TRUE(r.Designed());
  // The elements as designed, through the link formulas of the elements: the
  // design's own losses.
  const flt::LossFigures designed = flt::CircuitLosses(r.design, r.circuit);
  EXPECT_NEAR(static_cast<double>(designed.A0), static_cast<double>(r.response.evaluated.A0), 1e-6);
  EXPECT_NEAR(static_cast<double>(designed.S_edge), static_cast<double>(r.response.evaluated.S_edge), 1e-6);
  EXPECT_NEAR(static_cast<double>(designed.S_spurious), static_cast<double>(r.response.evaluated.S_spurious), 1e-6);

  // E24 rounds L2 3.7026 µH down to 3.6 µH and C2 60 pF up to 62 pF: the
  // band moves and the loss at Fc grows.
  const flt::RoundedDesign e24 = flt::RoundDesign(in, r, flt::Series::kE24, false);
  // With the last argument false the termination keeps its designed value; only the reactive parts
  // are rounded.
  EXPECT_EQ(e24.circuit.R0, r.circuit.R0);
  EXPECT_NEAR(static_cast<double>(e24.circuit.L2), 3.6e-6, 1e-18);
  EXPECT_GT(e24.losses.A0, designed.A0 + 0.2L);
  // The flag has to follow from the losses of the rounded parts, whichever way the comparison
  // falls.
  EXPECT_EQ(e24.meets_Se, e24.losses.S_spurious >= in.Se);
  // E96 lies closer to the design than E12.
  const Real e96 = flt::RoundDesign(in, r, flt::Series::kE96, false).losses.A0;
  const Real e12 = flt::RoundDesign(in, r, flt::Series::kE12, false).losses.A0;
  EXPECT_LT(std::abs(e96 - designed.A0), std::abs(e12 - designed.A0));
  // With true R0 is rounded too: 3415 Ω lies below 3588 Ω, the geometric mean of 3300 and 3900.
  EXPECT_NEAR(static_cast<double>(flt::RoundDesign(in, r, flt::Series::kE12, true).circuit.R0), 3300, 1e-9);
}

TEST(DesignWarnings, PartsOutsideWhatIsBuiltAndTooManyLinks) {
  flt::FilterInputs in = filter_fixtures::DefaultInputs();
  const flt::FilterResult designed = flt::Calculate(in);
  ASSERT_EQ(designed.circuit.N, 3);
  // This has to come before N_max is changed, since the stored warnings were made with the default
  // of 2. Raising it to 4 then silences the only warning, so each row below brings in a single
  // cause.
  EXPECT_EQ(designed.warnings, flt::DesignWarnings(in, designed));  // the calculation's own
  in.Nmax = 4;
  EXPECT_TRUE(flt::DesignWarnings(in, designed).empty());
  const struct {
    const char* what;
    Real C1, L2;
    int Nmax;
    std::vector<std::string> warnings;
  } cases[] = {
      {"N over N_max", designed.circuit.C1, designed.circuit.L2, 2, {"N = 3 links exceed N_max = 2"}},
      {"a tiny C1", 0.11e-12L, designed.circuit.L2, 4, {"C1 = 110 fF is under 1 pF"}},
      {"tiny inductors: the whole arm alone under 10 nH", designed.circuit.C1, 8e-9L, 4, {"L2 = 8 nH is under 10 nH"}},
      {"huge inductors: the end arms' 2·L2 over 10 mH",
       designed.circuit.C1,
       6e-3L,
       4,
       {"2·L2 (end arms) = 12 mH is over 10 mH"}},
  };
  for (const auto& c : cases) {
    // A fresh copy for each row, so that one row's parts don't leak into the next.
    flt::FilterResult r = designed;
    r.circuit.C1 = c.C1;
    r.circuit.L2 = c.L2;
    in.Nmax = static_cast<std::int16_t>(c.Nmax);
    const std::vector<std::string> warnings = flt::DesignWarnings(in, r);
    // The sizes must agree before the loop indexes the expected list.
    ASSERT_EQ(warnings.size(), c.warnings.size()) << c.what;
    for (std::size_t i = 0; i < warnings.size(); ++i)
      EXPECT_TRUE(warnings[i].starts_with(c.warnings[i])) << warnings[i];
    // The netlist's header carries them.
    r.warnings = warnings;
    const std::string deck = flt::BuildSpiceNetlist(r);
    // A leading asterisk makes the line a comment to SPICE, so a warning doesn't disturb the
    // circuit.
    for (const std::string& w : warnings) EXPECT_NE(deck.find("* warning: " + w + "\n"), std::string::npos) << deck;
  }
}

TEST(Tolerance, ReproducibleYieldsAndSpread) {
  // splitmix64's first outputs from 0, as published with the generator.
  std::uint64_t state = 0;
  // The generator advances the state it is given, so the second value depends on the first call.
  EXPECT_EQ(flt::SplitMix64(state), 0xe220a8397b1dcdafULL);
  EXPECT_EQ(flt::SplitMix64(state), 0x6e789e6aa1b965f4ULL);

  const flt::FilterInputs in = filter_fixtures::DefaultInputs();
  const flt::FilterResult r = flt::Calculate(in);
  const flt::Tolerance t{5, 5, 1000, 1};
  const flt::ToleranceFigures a = flt::RunTolerance(in, r, t), b = flt::RunTolerance(in, r, t);
  EXPECT_EQ(a.yield, b.yield);
  EXPECT_EQ(a.A0_mean, b.A0_mean);
  EXPECT_EQ(a.runs, 1000);
  // A run that counts for the joint yield meets both limits, so the joint yield can't exceed
  // either single one.
  EXPECT_LE(a.yield, std::min(a.yield_Se, a.yield_Se07));
  EXPECT_LT(a.A0_min, r.response.evaluated.A0);
  EXPECT_GT(a.A0_max, r.response.evaluated.A0);
  EXPECT_GT(a.A0_sd, 0.1L);
  // Another seed, other draws.
  EXPECT_NE(flt::RunTolerance(in, r, {5, 5, 1000, 2}).A0_mean, a.A0_mean);

  // Parts without tolerance: every run is the design.
  const flt::ToleranceFigures exact = flt::RunTolerance(in, r, {0, 0, 10, 1});
  EXPECT_EQ(exact.A0_sd, 0);
  EXPECT_NEAR(static_cast<double>(exact.A0_mean), static_cast<double>(r.response.evaluated.A0), 1e-6);
  // The design has 39.864 dB against the 32 dB required on the spurious channel, and 2.874 dB at
  // the band edge where 3 dB is the limit.
  EXPECT_EQ(exact.yield, 1);  // the defaults meet Se and Se07
}

}  // namespace
