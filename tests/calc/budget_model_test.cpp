/*
 * Checks the noise budget of a front end with numbers that can be worked by hand: the cascade of
 * stage figures, the available gain from Y-parameters, and the sentence on the margin. Stages hold
 * plain ratios, while the totals of the result are in decibels.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "calc/budget/budget_model.h"

namespace {

namespace bgt = calc::budget;
using core::Real;

// Each later stage adds (F - 1) over the gain before it: 2 + (3 - 1)/10 + (51 - 1)/(10 · 5) = 3.2.
TEST(Budget, FriisCascade) {
  const struct {
    const char* what;
    std::vector<bgt::Stage> stages;
    Real F;
  } cases[] = {
      {"one stage is its own figure", {{"a", 2, 100}}, 2},
      {"a second stage divided by the first's gain", {{"a", 2, 10}, {"b", 11, 1}}, 3},
      // A passive loss L at T0 (F = L, G = 1/L) multiplies what follows it.
      {"a loss in front", {{"loss", 4, 0.25L}, {"b", 3, 100}}, 12},
      {"three stages", {{"a", 2, 10}, {"b", 3, 5}, {"c", 51, 1}}, 2 + 0.2L + 1},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(static_cast<double>(bgt::CascadeNoiseFigure(c.stages)), static_cast<double>(c.F), 1e-15) << c.what;
}

TEST(Budget, AvailableGainOfTheYParameters) {
  calc::YParameters y;
  y.g11 = 1e-3L;
  y.g22 = 1e-4L;
  y.g21 = 0.03L;
  y.b21 = -0.04L;
  // |y21|² / (4 g11 g22) = 0.0025 / 4e-7.
  EXPECT_NEAR(static_cast<double>(*bgt::AvailableGain(y)), 6250, 1e-9);
  // A zero g22 or a negative g11 gives an empty result, not an infinite or negative gain.
  y.g22 = 0;
  EXPECT_FALSE(bgt::AvailableGain(y));
  y.g22 = 1e-4L;
  y.g11 = -1e-3L;
  EXPECT_FALSE(bgt::AvailableGain(y));
}

TEST(Budget, VerdictOnTheMargin) {
  bgt::BudgetResult r;
  r.stages = {{"filter", bgt::FromDb(3), bgt::FromDb(-3)}, {"input stage", 2, 100}};
  r.NF_cascade_dB = 6;
  r.Nadm_dB = 8;
  r.margin_dB = 2;
  EXPECT_EQ(bgt::Verdict(r),
            "the front end meets its allowable noise figure: 6.00 dB against 8.00 dB, a margin of 2.00 dB");
  // The filter's 3 dB now exceeds the allowable 2 dB, which brings in the remark in brackets.
  r.Nadm_dB = 2;
  r.margin_dB = -4;
  EXPECT_EQ(bgt::Verdict(r),
            "the front end cannot meet its allowable noise figure: its noise figure of 6.00 dB exceeds the allowable "
            "2.00 dB by 4.00 dB (the filter's loss alone is more than that)");
}

}  // namespace
