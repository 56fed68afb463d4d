/*
 * Runs calc::ComputeBipolarNoiseFigures and calc::ComputeFieldEffectNoiseFigures on input stages
 * and transistor records and compares the results with worked decimals, formulas and limits.
 * Stage() rounds the inputs to Real48, so the model starts from numbers as a form would store
 * them. The stage and a local copy of a transistor fixture go into one of the two functions; tests
 * that expect figures mostly assert an empty impossible reason before reading them. ExpectDigits
 * compares with a written decimal, while ExpectStored demands that a result already is a Real48
 * value. The tests share no mutable state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "calc/real_noise/real_noise_form.h"
#include "calc/real_noise/real_noise_model.h"
#include "calc/real_noise/real_noise_report.h"
#include "core/cp866.h"
#include "core/real48.h"
#include "support/transistor_fixtures.h"

namespace {

using calc::RealNoiseInputs;
using K0Status = calc::BipolarNoiseResults::K0Status;
using core::Real;
using core::StoreReal48;

// The input stage as the forms store it: F in MHz turned into Hz.
RealNoiseInputs Stage(Real M, Real N, Real G_i, Real Go, Real F_MHz, Real I_k = 5) {
  RealNoiseInputs in;
  in.M = StoreReal48(M);
  in.N = StoreReal48(N);
  in.G_i = StoreReal48(G_i);
  in.Go = StoreReal48(Go);
  // The frequency is rounded twice, as entered in MHz and again after scaling. 10 MHz becomes
  // exactly 1e7 Hz, but 0.01 MHz is already inexact before it is multiplied, so dropping the inner
  // rounding could change the last bit of F.
  in.F = StoreReal48(StoreReal48(F_MHz) * 1e6L);
  in.I_k = StoreReal48(I_k);
  return in;
}

// The defaults of the bipolar and of the field-effect form.
RealNoiseInputs BipolarDefaults() { return Stage(0.1, 0.1, 0.04, 1e-5, 10, 5); }
RealNoiseInputs FieldEffectDefaults() { return Stage(0.1, 0.5, 0.04, 1e-5, 10); }

using transistor_fixtures::DefaultBipolar;
using transistor_fixtures::DefaultFieldEffect;

// actual agrees with a decimal figure to every digit written: within half a
// unit of its last digit ("1.972641e-3" allows 5e-10).
void ExpectDigits(Real actual, const char* figure, const char* what) {
  // The tolerance comes from the text, not from the value. "0.1949272" has no exponent and seven
  // decimals, which allows 0.5 * 10^-7 = 5e-8; "5.079307e9" allows 0.5 * 10^(9-6) = 500. A figure
  // written as "1" allows 0.5, so a value that must be exactly 1 needs an EXPECT_EQ as well.
  std::string text = figure;
  std::size_t e = text.find_first_of("eE");
  std::string mantissa = text.substr(0, e);
  int exponent = e == std::string::npos ? 0 : std::atoi(text.c_str() + e + 1);
  std::size_t point = mantissa.find('.');
  int decimals = point == std::string::npos ? 0 : static_cast<int>(mantissa.size() - point - 1);
  Real expected = std::strtold(figure, nullptr);
  Real tolerance = 0.5L * std::pow(10.0L, exponent - decimals);
  EXPECT_NEAR(static_cast<double>(actual), static_cast<double>(expected), static_cast<double>(tolerance))
      << what << " should be " << figure;
}

// Every figure the model hands on is a value a Real48 holds.
void ExpectStored(Real value, const char* what) { EXPECT_EQ(StoreReal48(value), value) << what; }

// Traced for the default stage: G1 = M^2 * G_i / N^2 = 0.01 * 0.04 / 0.01 = 0.04, G2 = Go / N^2 =
// 1e-5 / 0.01 = 0.001, and G_sum = G1 + G2 + g11 = 0.04297264. The source is larger than G_opt, so
// N1 stays 1 and M1 = sqrt(0.01671012 / 0.04) = 0.6463382.
TEST(BipolarRealNoise, WorkedExampleWithTheFormDefaults) {
  const auto r = calc::ComputeBipolarNoiseFigures(BipolarDefaults(), DefaultBipolar());
  ASSERT_TRUE(r.impossible.empty());
  const struct {
    Real value;
    const char* figure;
    const char* what;
  } cases[] = {
      {r.q.g11, "1.972641e-3", "g11"},    {r.q.b11, "1.964889e-3", "b11"},
      {r.q.g21, "0.1949272", "g21"},      {r.q.b21, "3.837674e-4", "|b21|"},
      {r.q.model.r_b, "1", "r_b"},              {r.q.g_b, "0.001", "g_b"},
      {r.q.R_n, "2.631803", "R_n"},       {r.q.G1, "0.04", "G1"},
      {r.q.G2, "0.001", "G2"},            {r.q.G_sum, "0.04297264", "G_sum"},
      {r.K0, "1.215714", "K0"},           {r.Koc, "1.001100", "Koc"},
      {r.q.G_opt, "0.01671012", "G_opt"}, {r.K1, "1.133759", "K1"},
      {r.N1, "1", "N1"},                  {r.M1, "0.6463382", "M1"},
      {r.K3, "1.533633", "K3"},           {r.N3, "1", "N3"},
      {r.M3, "0.2220721", "M3"},
  };
  for (const auto& c : cases) ExpectDigits(c.value, c.figure, c.what);
  EXPECT_EQ(r.K0_status, K0Status::kComputed);
  // The bipolar stage has no optimal-matching mode of its own, so these three are plain zeros; the
  // report prints them as 0.000 beside a sentence saying that the mode is not provided.
  EXPECT_EQ(r.K2, 0);
  EXPECT_EQ(r.N2, 0);
  EXPECT_EQ(r.M2, 0);
  EXPECT_EQ(r.N1, 1);
  EXPECT_EQ(r.N3, 1);
  // The transistor quantities of the Y-parameter model, with the stage's current.
  ExpectDigits(r.q.model.alpha, "0.990099", "alpha");
  ExpectDigits(r.q.model.r_e, "5.069307", "r_e");
  ExpectDigits(r.q.model.R_eq, "5.079307", "R_eq");
  ExpectDigits(r.q.model.f_S, "5.079307e9", "f_S");
  ExpectDigits(r.q.model.xi, "1.968773e-3", "xi");
  ExpectDigits(r.q.model.D, "1.0000039", "D");
  // A decimal comparison cannot see whether a quantity was left unrounded. A long double with bits
  // beyond the Real48 mantissa fails here even when it passes above.
  for (Real v : {r.q.model.alpha, r.q.model.r_b, r.q.model.r_e, r.q.model.R_eq, r.q.model.f_S, r.q.model.xi, r.q.model.nu, r.q.model.D, r.q.g11, r.q.b11,
                 r.q.g21, r.q.b21, r.q.c, r.q.G1, r.q.G2, r.q.g_b, r.q.R_n, r.q.G_sum, r.q.G_opt, r.K0,
                 r.Koc, r.K1, r.N1, r.M1, r.K3, r.N3, r.M3})
    ExpectStored(v, "bipolar quantity");
}

// The transistor record carries its own I_k, which must not reach the figures. Setting it to 50
// leaves K0, K1 and K3 bit for bit equal, while 1 mA instead of 5 mA in the form cuts g_b from
// 0.001 to 0.001 / 5 = 0.0002.
TEST(BipolarRealNoise, OperatingCurrentOfTheFormNotTheCatalogueCurrent) {
  auto t = DefaultBipolar();
  const auto base = calc::ComputeBipolarNoiseFigures(BipolarDefaults(), t);
  t.I_k = StoreReal48(50);
  const auto other_catalogue_current = calc::ComputeBipolarNoiseFigures(BipolarDefaults(), t);
  EXPECT_EQ(other_catalogue_current.K0, base.K0);
  EXPECT_EQ(other_catalogue_current.K1, base.K1);
  EXPECT_EQ(other_catalogue_current.K3, base.K3);
  const auto other_stage_current =
      calc::ComputeBipolarNoiseFigures(Stage(0.1, 0.1, 0.04, 1e-5, 10, 1), DefaultBipolar());
  EXPECT_NE(other_stage_current.q.model.r_e, base.q.model.r_e);
  EXPECT_NE(other_stage_current.K0, base.K0);
  ExpectDigits(other_stage_current.q.g_b, "0.0002", "g_b at 1 mA");
}

// The coupling that gives the least noise (optimal mismatch, G_opt) and the one
// that matches the source to the input (g11): whichever side has the larger
// conductance is tapped down, the other coefficient is 1; a tie takes the
// second branch and gives 1 for both.
TEST(BipolarRealNoise, CouplingBranchesOfMismatchAndMatching) {
  const auto reference = calc::ComputeBipolarNoiseFigures(BipolarDefaults(), DefaultBipolar());
  // Both are already Real48 values, so storing them again as G_i changes no bit. That makes the
  // two "source equal to" rows true ties rather than near misses.
  const Real G_opt = reference.q.G_opt, g11 = reference.q.g11;
  ASSERT_GT(G_opt, g11);
  const struct {
    const char* name;
    Real G_i;
    bool N1_is_one, M1_is_one, N3_is_one, M3_is_one;
  } cases[] = {
      {"source above G_opt and g11", 0.04L, true, false, true, false},
      {"source between g11 and G_opt", 0.01L, false, true, true, false},
      {"source below g11", 0.001L, false, true, false, true},
      {"source equal to G_opt", G_opt, true, true, true, false},
      {"source equal to g11", g11, false, true, true, true},
  };
  for (const auto& c : cases) {
    auto in = BipolarDefaults();
    // For G_i = 0.01 the source is weaker than G_opt, so M1 = 1 and N1 = sqrt(0.01 / 0.01671012) =
    // 0.774. It is stronger than g11, so N3 = 1 and M3 = sqrt(0.001972641 / 0.01) = 0.444.
    in.G_i = StoreReal48(c.G_i);
    const auto r = calc::ComputeBipolarNoiseFigures(in, DefaultBipolar());
    ASSERT_TRUE(r.impossible.empty()) << c.name;
    EXPECT_EQ(r.N1 == 1, c.N1_is_one) << c.name;
    EXPECT_EQ(r.M1 == 1, c.M1_is_one) << c.name;
    EXPECT_EQ(r.N3 == 1, c.N3_is_one) << c.name;
    EXPECT_EQ(r.M3 == 1, c.M3_is_one) << c.name;
    // Either way the transformed source is the wanted conductance.
    EXPECT_NEAR(static_cast<double>(r.M1 * r.M1 * in.G_i / (r.N1 * r.N1) / G_opt), 1.0, 1e-11) << c.name;
    EXPECT_NEAR(static_cast<double>(r.M3 * r.M3 * in.G_i / (r.N3 * r.N3) / g11), 1.0, 1e-11) << c.name;
    // K1 and K3 belong to the transistor, not to the source.
    EXPECT_EQ(r.K1, reference.K1) << c.name;
    EXPECT_EQ(r.K3, reference.K3) << c.name;
    EXPECT_EQ(r.q.G_opt, G_opt) << c.name;
  }
}

TEST(BipolarRealNoise, WithoutCircuitLossesK0TakesItsShortForm) {
  auto in = BipolarDefaults();
  // With Go = 0 the G2 term vanishes and K0 can be rebuilt from the returned quantities. Its parts
  // are 1.04, 0.0001, 0.0270 and 0.1159, together about 1.1830, below the 1.215714 found with
  // losses.
  in.Go = 0;
  const auto r = calc::ComputeBipolarNoiseFigures(in, DefaultBipolar());
  ASSERT_TRUE(r.impossible.empty());
  EXPECT_EQ(r.q.G2, 0);
  const auto& q = r.q;
  const Real base = 1 + q.model.r_b * q.G1;
  const Real expected = 1 + q.model.r_b * q.G1 + q.model.r_b * q.b11 * q.b11 / q.G1 + q.g_b * base * base / q.G1 +
                        q.R_n * (q.G1 + q.g11) * (q.G1 + q.g11) / q.G1;
  EXPECT_NEAR(static_cast<double>(r.K0), static_cast<double>(expected), 1e-10);
  const auto with_losses = calc::ComputeBipolarNoiseFigures(BipolarDefaults(), DefaultBipolar());
  EXPECT_LT(r.K0, with_losses.K0);
}

TEST(BipolarRealNoise, WithoutSourceK0IsUndefinedAndTheRestIsComputed) {
  auto in = BipolarDefaults();
  // K0 divides by G1, so a zero source has to be told through K0_status, with K0 left at 0. K1 and
  // K3 assume a source already transformed to the wanted conductance and keep their default
  // values. The couplings take the weak-source branch: M1 = 1 and N1 = sqrt(0 / G_opt) = 0.
  in.G_i = 0;
  const auto r = calc::ComputeBipolarNoiseFigures(in, DefaultBipolar());
  const auto reference = calc::ComputeBipolarNoiseFigures(BipolarDefaults(), DefaultBipolar());
  ASSERT_TRUE(r.impossible.empty());
  EXPECT_EQ(r.K0_status, K0Status::kNoSource);
  EXPECT_EQ(r.K0, 0);
  EXPECT_EQ(r.q.G1, 0);
  EXPECT_EQ(r.K1, reference.K1);
  EXPECT_EQ(r.K3, reference.K3);
  EXPECT_EQ(r.N1, 0);
  EXPECT_EQ(r.M1, 1);
  EXPECT_EQ(r.N3, 0);
  EXPECT_EQ(r.M3, 1);
  // Without the source only the circuit and the transistor load the input.
  EXPECT_EQ(r.q.G_sum, StoreReal48(r.q.G2 + r.q.g11));
  // G_sum falls from 0.04297 to 0.00297, about 14.5 times, and enters in the fourth power. The
  // excess of Koc over 1 therefore grows from 0.0011 to about 48, still far inside the stored
  // range.
  EXPECT_EQ(r.Koc, StoreReal48(1 + r.q.c * r.q.c * r.q.g21 * r.q.g21 / std::pow(r.q.G_sum, 4.0L)));
  for (Real v : {r.Koc, r.K1, r.N1, r.M1, r.K3, r.N3, r.M3}) EXPECT_TRUE(std::isfinite(v));
}

TEST(BipolarRealNoise, K0StatesOfAWeakOrMissingSource) {
  // G1 decides between the states. G_i = 1e-38 with M = 0.02 gives 4e-4 * 1e-38 = 4e-42, below the
  // smallest Real48 of about 2.9e-39, so G1 becomes 0 although G_i is not. G_i = 1e-35 gives
  // 4e-39, which survives, but R_n * G2^2 / G1 is then about 6.6e44, beyond 1.7e38. In the last
  // row N = 0.02 raises G1 to 2.5e-27 and K0 stays near 4e23.
  const struct {
    const char* name;
    RealNoiseInputs in;
    K0Status status;
  } cases[] = {
      {"defaults", BipolarDefaults(), K0Status::kComputed},
      {"no source", Stage(0.1, 0.1, 0, 1e-5, 10), K0Status::kNoSource},
      {"source that rounds away at the input", Stage(0.02, 1, 1e-38, 1e-5, 10), K0Status::kSourceTooWeak},
      {"K0 above the stored range", Stage(0.02, 1, 1e-35, 1000, 10), K0Status::kBeyondRange},
      {"weak source, K0 still in range", Stage(1, 0.02, 1e-30, 0, 10), K0Status::kComputed},
  };
  for (const auto& c : cases) {
    const auto r = calc::ComputeBipolarNoiseFigures(c.in, DefaultBipolar());
    ASSERT_TRUE(r.impossible.empty()) << c.name;
    EXPECT_EQ(r.K0_status, c.status) << c.name;
    if (c.status != K0Status::kComputed) {
      // Zero stands for "no value", so a caller has to look at the status before using K0.
      EXPECT_EQ(r.K0, 0) << c.name;
    }
    EXPECT_LT(r.K0, core::kReal48Max) << c.name;
  }
}

// Corners of the form's ranges (M, N 0.02..1, Gи, Go 0..1000, F 0.01..1000 MHz,
// Iк 0.01..1000 mA) with the corners of the new-transistor form.
TEST(BipolarRealNoise, FormExtremesGiveFiniteFigures) {
  // The counter is raised before the assertions and printed with them, so a failure names its
  // combination: I_k changes fastest, and run 97 is the first with w = 10.
  int runs = 0;
  for (Real h21 : {1.0L, 500.0L})
    for (Real f_gr : {1.0L, 10000.0L})
      for (Real t_k : {1.0L, 100.0L})
        for (Real C_k : {0.1L, 100.0L})
          for (std::int16_t w : {1, 10}) {
            auto t = DefaultBipolar();
            t.h21 = StoreReal48(h21);
            t.f_gr = StoreReal48(StoreReal48(f_gr) * 1e6L);
            t.t_k = StoreReal48(StoreReal48(t_k) * 1e-12L);
            t.C_k = StoreReal48(StoreReal48(C_k) * 1e-12L);
            t.w = w;
            for (Real M : {0.02L, 1.0L})
              for (Real N : {0.02L, 1.0L})
                for (Real G_i : {0.0L, 1e-38L, 1000.0L})
                  for (Real Go : {0.0L, 1000.0L})
                    for (Real F : {0.01L, 1000.0L})
                      for (Real I_k : {0.01L, 1000.0L}) {
                        const auto r = calc::ComputeBipolarNoiseFigures(Stage(M, N, G_i, Go, F, I_k), t);
                        ++runs;
                        ASSERT_TRUE(r.impossible.empty()) << runs;
                        // K0 * Koc is included because the feedback block of the report prints
                        // that product. Zero is allowed: K0 is 0 when it has no value, and N1 and
                        // N3 are 0 without a source.
                        for (Real v : {r.K0, r.Koc, r.K1, r.N1, r.M1, r.K3, r.N3, r.M3, r.K0 * r.Koc}) {
                          ASSERT_TRUE(std::isfinite(v)) << runs;
                          ASSERT_GE(v, 0) << runs;
                        }
                        ASSERT_GE(r.K1, 1) << runs;
                        ASSERT_GE(r.K3, 1) << runs;
                        ASSERT_LE(r.M1, 1) << runs;
                        ASSERT_LE(r.N1, 1) << runs;
                        ASSERT_LE(r.M3, 1) << runs;
                        ASSERT_LE(r.N3, 1) << runs;
                      }
          }
  // 2^5 = 32 transistors times 2 * 2 * 3 * 2 * 2 * 2 = 96 stages; adding or removing a corner
  // means changing this product.
  EXPECT_EQ(runs, 32 * 96);
}

// Catalogue data that read as 0 where the model divides by them, or negative.
TEST(BipolarRealNoise, TransistorDataThatAllowNoCalculation) {
  const struct {
    const char* why;
    // Captureless lambdas convert to this pointer type, so a row can alter one or several fields
    // of a fresh default transistor. In the last row h21 = 1e-30 and C_k = 1e-38 are positive and
    // stored as nonzero, so neither a zero nor a sign reason applies and the out-of-range message
    // is expected.
    void (*spoil)(catalogue::BipolarTransistor&);
  } cases[] = {
      {"коэффициент усиления тока H21э = 0", [](catalogue::BipolarTransistor& t) { t.h21 = 0; }},
      {"граничная частота F.гр = 0", [](catalogue::BipolarTransistor& t) { t.f_gr = 0; }},
      {"емкость коллекторного перехода Cк = 0", [](catalogue::BipolarTransistor& t) { t.C_k = 0; }},
      {"постоянная времени обратной связи Tк = 0", [](catalogue::BipolarTransistor& t) { t.t_k = 0; }},
      {"коэффициент технологии W = 0", [](catalogue::BipolarTransistor& t) { t.w = 0; }},
      {"коэффициент усиления тока H21э < 0", [](catalogue::BipolarTransistor& t) { t.h21 = -1; }},
      {"граничная частота F.гр < 0", [](catalogue::BipolarTransistor& t) { t.f_gr = -1e9L; }},
      {"постоянная времени обратной связи Tк < 0", [](catalogue::BipolarTransistor& t) { t.t_k = -5e-12L; }},
      {"емкость коллекторного перехода Cк < 0", [](catalogue::BipolarTransistor& t) { t.C_k = -5e-12L; }},
      {"коэффициент технологии W < 0", [](catalogue::BipolarTransistor& t) { t.w = -1; }},
      {"данные выводят расчет за пределы диапазона чисел",
       [](catalogue::BipolarTransistor& t) {
         t.h21 = StoreReal48(1e-30L);
         t.C_k = StoreReal48(1e-38L);
       }},
  };
  for (const auto& c : cases) {
    auto t = DefaultBipolar();
    c.spoil(t);
    const auto r = calc::ComputeBipolarNoiseFigures(BipolarDefaults(), t);
    // The reason text is in CP866 and the literals here are UTF-8, so it is converted before the
    // comparison.
    EXPECT_EQ(core::Cp866ToUtf8(r.impossible.Text(core::Language::kRussian)), c.why);
    for (Real v : {r.K0, r.Koc, r.K1, r.N1, r.M1, r.K3, r.N3, r.M3}) EXPECT_EQ(v, 0) << c.why;
  }
  // The catalogue current is only shown, so 0 there is no obstacle.
  auto t = DefaultBipolar();
  t.I_k = 0;
  EXPECT_TRUE(calc::ComputeBipolarNoiseFigures(BipolarDefaults(), t).impossible.empty());
}

// G2 = 1e-5 / 0.25 = 4e-5, and G_sum = 1.6e-3 + 4e-5 + 3.947842e-6 = 1.643948e-3. N1 and N2 are 1,
// so M1 alone fits the source: sqrt((4e-5 + 3.947842e-6) / 0.04) = 0.03314658.
TEST(FieldEffectRealNoise, WorkedExampleWithTheFormDefaults) {
  const auto r = calc::ComputeFieldEffectNoiseFigures(FieldEffectDefaults(), DefaultFieldEffect());
  ASSERT_TRUE(r.impossible.empty());
  const struct {
    Real value;
    const char* figure;
    const char* what;
  } cases[] = {
      {r.g11, "3.947842e-6", "g11"}, {r.g21, "3.448276e-3", "g21"},  {r.G1, "1.6e-3", "G1"},
      {r.G2, "4e-5", "G2"},          {r.R_n, "217.5", "R_n"},        {r.G_sum, "1.643948e-3", "G_sum"},
      {r.K0, "1.394847", "K0"},      {r.K1, "2.038235", "K1"},       {r.M1, "0.03314658", "M1"},
      {r.K2, "1.215586", "K2"},      {r.M2, "0.1062606", "M2"},
  };
  for (const auto& c : cases) ExpectDigits(c.value, c.figure, c.what);
  EXPECT_EQ(r.N1, 1);
  EXPECT_EQ(r.N2, 1);
  for (Real v : {r.omega, r.g11, r.g21, r.G1, r.G2, r.R_n, r.G_sum, r.K0, r.K1, r.N1, r.M1, r.K2, r.N2, r.M2})
    ExpectStored(v, "field-effect quantity");
}

TEST(FieldEffectRealNoise, MatchingAndLeastNoiseCouplings) {
  const auto t = DefaultFieldEffect();
  const auto reference = calc::ComputeFieldEffectNoiseFigures(FieldEffectDefaults(), t);
  const struct {
    const char* name;
    RealNoiseInputs in;
  } cases[] = {
      {"defaults", FieldEffectDefaults()},
      {"other M and source", Stage(1, 0.5, 1e-8, 1e-5, 10)},
      {"strong source", Stage(0.02, 0.5, 1000, 1e-5, 10)},
      {"lossy circuit", Stage(0.1, 0.2, 0.04, 1000, 10)},
      {"lowest losses, high frequency", Stage(0.1, 1, 0.04, 1e-9, 1000)},
  };
  for (const auto& c : cases) {
    const auto r = calc::ComputeFieldEffectNoiseFigures(c.in, t);
    ASSERT_TRUE(r.impossible.empty()) << c.name;
    // Matching makes M1^2 * G_i equal to Gp; least noise makes M2^2 * G_i larger than Gp by the
    // square root below. With the defaults R_n * Gp = 217.5 * 4.3948e-5 = 0.00956, the factor is
    // sqrt(1 + 104.6) = 10.28, and M2 = M1 * sqrt(10.28) = 0.1063.
    const Real Gp = r.G2 + r.g11;
    // M1 is not held below 1 as in the bipolar case: the source of 1e-8 needs M1 = sqrt(4.3948e-5
    // / 1e-8) = 66.3.
    EXPECT_NEAR(static_cast<double>(r.M1 * r.M1 * c.in.G_i / Gp), 1.0, 1e-11) << c.name;
    EXPECT_NEAR(static_cast<double>(r.M2 * r.M2 * c.in.G_i / (Gp * std::sqrt(1 + 1 / (r.R_n * Gp)))), 1.0,
                1e-11)
        << c.name;
    // In the lossy row 1 / (R_n * Gp) is about 1.8e-7, so the two modes nearly coincide and
    // equality is allowed.
    EXPECT_LE(r.K2, r.K1) << c.name;
    for (Real v : {r.K0, r.K1, r.M1, r.K2, r.M2}) EXPECT_TRUE(std::isfinite(v)) << c.name;
  }
  // K1 and K2 do not depend on M or Gи.
  const auto other = calc::ComputeFieldEffectNoiseFigures(Stage(1, 0.5, 1e-3, 1e-5, 10), t);
  EXPECT_EQ(other.K1, reference.K1);
  EXPECT_EQ(other.K2, reference.K2);
  EXPECT_NE(other.K0, reference.K0);
}

// Corners of the form (M 0.02..1, N 0.2..1, Gи 1e-8..1000, Go 1e-9..1000,
// F 0.01..1000 MHz) with those of the new-transistor form.
TEST(FieldEffectRealNoise, FormExtremesGiveFiniteFigures) {
  int runs = 0;
  for (Real R_i : {1.0L, 100.0L})
    for (Real C_zio : {0.01L, 100.0L})
      for (Real S : {0.01L, 100.0L}) {
        auto t = DefaultFieldEffect();
        t.R_i = StoreReal48(R_i);
        t.C_zio = StoreReal48(StoreReal48(C_zio) * 1e-12L);
        t.S = StoreReal48(StoreReal48(S) * 0.001L);
        for (Real M : {0.02L, 1.0L})
          for (Real N : {0.2L, 1.0L})
            for (Real G_i : {1e-8L, 1000.0L})
              for (Real Go : {1e-9L, 1000.0L})
                for (Real F : {0.01L, 1000.0L}) {
                  const auto r = calc::ComputeFieldEffectNoiseFigures(Stage(M, N, G_i, Go, F), t);
                  ++runs;
                  ASSERT_TRUE(r.impossible.empty()) << runs;
                  for (Real v : {r.K0, r.K1, r.N1, r.M1, r.K2, r.N2, r.M2}) {
                    ASSERT_TRUE(std::isfinite(v)) << runs;
                    // Strictly positive, unlike in the bipolar corners, because G_i starts at 1e-8
                    // here and not at 0.
                    ASSERT_GT(v, 0) << runs;
                  }
                  ASSERT_LE(r.K2, r.K1) << runs;
                }
      }
  EXPECT_EQ(runs, 8 * 32);
}

TEST(FieldEffectRealNoise, TransistorDataThatAllowNoCalculation) {
  const struct {
    const char* why;
    void (*spoil)(catalogue::FieldEffectTransistor&);
  } cases[] = {
      {"крутизна характеристики S = 0", [](catalogue::FieldEffectTransistor& t) { t.S = 0; }},
      {"крутизна характеристики S < 0", [](catalogue::FieldEffectTransistor& t) { t.S = -0.004L; }},
      {"проходное сопротивление R_и < 0", [](catalogue::FieldEffectTransistor& t) { t.R_i = -40; }},
  };
  for (const auto& c : cases) {
    auto t = DefaultFieldEffect();
    c.spoil(t);
    const auto r = calc::ComputeFieldEffectNoiseFigures(FieldEffectDefaults(), t);
    EXPECT_EQ(core::Cp866ToUtf8(r.impossible.Text(core::Language::kRussian)), c.why);
    for (Real v : {r.K0, r.K1, r.M1, r.K2, r.M2}) EXPECT_EQ(v, 0) << c.why;
  }
  // Without source resistance or input capacitance the input draws no current:
  // g11 = 0 is still a figure.  R_ci only appears in the report.
  for (auto zero : {&catalogue::FieldEffectTransistor::R_i, &catalogue::FieldEffectTransistor::C_zio,
                    &catalogue::FieldEffectTransistor::R_ci}) {
    auto t = DefaultFieldEffect();
    // The pointer to member lets one loop clear three fields, which must share a type for the
    // braced list to compile. Where g11 becomes 0, Gp is still G2 = 4e-5, so the divisor R_n * Gp
    // stays positive.
    t.*zero = 0;
    const auto r = calc::ComputeFieldEffectNoiseFigures(FieldEffectDefaults(), t);
    ASSERT_TRUE(r.impossible.empty());
    EXPECT_TRUE(std::isfinite(r.K2));
    EXPECT_GT(r.K2, 1);
  }
}

}  // namespace
