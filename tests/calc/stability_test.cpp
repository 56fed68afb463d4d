#include "calc/yparams/stability.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "calc/yparams/source_noise.h"
#include "calc/yparams/stability_results.h"

namespace {

using calc::StabilityOf;
using calc::TwoPortStability;
using calc::YParameters;
using core::Real;

double Db(double ratio) { return 10 * std::log10(ratio); }

// Two-ports whose figures follow by hand from their admittances.  nullopt:
// the figure does not exist and must come with a status, never a number.
struct Case {
  const char* name;
  YParameters y;
  std::optional<double> K;
  bool stable;  // MAG_dB given rather than MSG_dB
  std::optional<double> gain_dB;
  std::optional<double> U_dB;
};

TEST(Stability, HandDerivedTwoPorts) {
  // A series resistor of 100 Ω with 5 mS shunt at each port: passive and
  // reciprocal, K = (2·0.015² − 0.01²) / 0.01² = 3.5, MAG = K − √(K² − 1);
  // Y21 = Y12 leaves U undefined.
  const YParameters attenuator{0.015L, 0, -0.01L, 0, -0.01L, 0, 0.015L, 0};
  // The lone series resistor: K = 1 exactly, the edge of stability; MSG 0 dB.
  const YParameters resistor{0.01L, 0, -0.01L, 0, -0.01L, 0, 0.01L, 0};
  // Unilateral (Y12 = 0) with G11 = 1 mS, G22 = 0.2 mS, Y21 = 50 mS:
  // K unbounded, MAG = U = |Y21|² / (4·G11·G22) = 3125.
  const YParameters unilateral{0.001L, 0.0004L, 0.05L, -0.02L, 0, 0, 0.0002L, 0.0001L};
  const double unilateral_gain = Db((0.05 * 0.05 + 0.02 * 0.02) / (4 * 0.001 * 0.0002));
  // Unilateral with a negative input conductance: not stable, and with
  // Y12 = 0 its stable gain is unbounded; G11·G22 < 0 leaves U undefined.
  const YParameters negative{-0.001L, 0, 0.05L, 0, 0, 0, 0.001L, 0};
  // Strong feedback: Y12·Y21 = −1.8e-5 − j3.8e-5, so K = 1.9e-5 / |Y12·Y21|
  // ≈ 0.45 and the gain is MSG = |Y21/Y12|; U = |Y21 − Y12|² / (4·(5e-7 + 8e-6)).
  const YParameters feedback{0.001L, 0.002L, 0.04L, -0.01L, -0.0002L, -0.001L, 0.0005L, 0.003L};
  const double feedback_k = 1.9e-5 / std::hypot(1.8e-5, 3.8e-5);
  const double feedback_msg = Db(std::hypot(0.04, 0.01) / std::hypot(0.0002, 0.001));
  const double feedback_u = Db((0.0402 * 0.0402 + 0.009 * 0.009) / 3.4e-5);
  const Case cases[] = {
      {"attenuator", attenuator, 3.5, true, Db(3.5 - std::sqrt(3.5 * 3.5 - 1)), std::nullopt},
      {"series resistor", resistor, 1.0, false, 0.0, std::nullopt},
      {"unilateral", unilateral, std::nullopt, true, unilateral_gain, unilateral_gain},
      {"unilateral, negative input", negative, std::nullopt, false, std::nullopt, std::nullopt},
      {"feedback", feedback, feedback_k, false, feedback_msg, feedback_u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TwoPortStability s = StabilityOf(c.y);
    const core::ResultValue K = calc::stability_results::K(s);
    if (c.K) {
      ASSERT_TRUE(K.value);
      EXPECT_NEAR(static_cast<double>(*K.value), *c.K, 1e-11);
    } else {
      EXPECT_FALSE(K.value);
      EXPECT_FALSE(K.status.empty());
    }
    EXPECT_EQ(s.unconditionally_stable, c.stable);
    // Exactly one of MAG and MSG, the one the stability makes apply.
    const core::ResultValue mag = calc::stability_results::Mag(s), msg = calc::stability_results::Msg(s);
    EXPECT_EQ(mag.given, c.stable);
    EXPECT_EQ(msg.given, !c.stable);
    const core::ResultValue& gain = c.stable ? mag : msg;
    if (c.gain_dB) {
      ASSERT_TRUE(gain.value);
      EXPECT_NEAR(static_cast<double>(*gain.value), *c.gain_dB, 1e-9);
    } else {
      EXPECT_FALSE(gain.value);
      EXPECT_FALSE(gain.status.empty());
    }
    const core::ResultValue U = calc::stability_results::U(s);
    if (c.U_dB) {
      ASSERT_TRUE(U.value);
      EXPECT_NEAR(static_cast<double>(*U.value), *c.U_dB, 1e-9);
    } else {
      EXPECT_FALSE(U.value);
      EXPECT_FALSE(U.status.empty());
    }
    for (Real v : {s.K, s.delta, s.mu, s.gain_dB, s.U_dB}) {
      EXPECT_TRUE(std::isfinite(static_cast<double>(v)));
      EXPECT_EQ(v, core::StoreReal48(v));
    }
    EXPECT_FALSE(s.condition.empty());
  }
}

// A passive reciprocal two-port is stable whatever its losses: K ≥ 1, μ ≥ 1.
TEST(Stability, PassiveReciprocalTwoPortsAreStable) {
  for (Real series : {1.0L, 47.0L, 1000.0L})
    for (Real shunt : {0.0L, 1e-4L, 0.02L})
      for (Real b : {0.0L, 0.003L, -0.02L}) {
        const Real g = 1 / series;
        const TwoPortStability s = StabilityOf({g + shunt, b, -g, 0, -g, 0, g + shunt, b});
        EXPECT_GE(static_cast<double>(s.K), 1 - 1e-12) << series << " " << shunt << " " << b;
        EXPECT_GE(static_cast<double>(s.mu), 1 - 1e-12) << series << " " << shunt << " " << b;
        EXPECT_LT(static_cast<double>(s.delta), 1);
      }
}

// F = Fmin + Rn/Gs·|Ys − Yopt|²: Fmin at Ys = Yopt, and a hand case.
TEST(SourceNoise, NoiseParameterFormula) {
  // Γopt = 0.5∠0 for 50 Ω: Yopt = (1 − 0.5)/(50·1.5) = 1/150 S.
  calc::SourceNoiseInputs in{1.5L, {0.5L, 0}, 0.4L, 50, 1.0L / 150, 0};
  calc::SourceNoise n = calc::NoiseAtSource(in);
  EXPECT_NEAR(static_cast<double>(n.Gopt), 1.0 / 150, 1e-14);  // to a Real48
  EXPECT_NEAR(static_cast<double>(n.Bopt), 0, 1e-14);
  EXPECT_NEAR(static_cast<double>(n.F), 1.5, 1e-11);
  EXPECT_NEAR(static_cast<double>(n.Rn), 20, 1e-9);
  // Ys = 20 mS + j5 mS: F = 1.5 + 20/0.02·((0.02 − 1/150)² + 0.005²).
  in.Gs = 0.02L;
  in.Bs = 0.005L;
  n = calc::NoiseAtSource(in);
  const double f = 1.5 + 20 / 0.02 * ((0.02 - 1.0 / 150) * (0.02 - 1.0 / 150) + 0.005 * 0.005);
  EXPECT_NEAR(static_cast<double>(n.F), f, 1e-11 * f);
  EXPECT_NEAR(static_cast<double>(n.NF_dB), 10 * std::log10(f), 1e-10);
}

}  // namespace
