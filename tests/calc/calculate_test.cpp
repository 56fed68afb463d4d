// The three calculations as one call each: the record of the inputs' kind is
// the one taken, a transistor the models cannot take is refused with its
// figure, and the result tables give exactly the quantities batch mode writes,
// in its order, for each kind of transistor and receiver case.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "calc/allowable_noise/allowable_noise_form.h"
#include "calc/allowable_noise/allowable_noise_model.h"
#include "calc/allowable_noise/allowable_noise_results.h"
#include "calc/real_noise/real_noise_form.h"
#include "calc/real_noise/real_noise_model.h"
#include "calc/real_noise/real_noise_results.h"
#include "calc/yparams/yparams_model.h"
#include "calc/yparams/yparams_results.h"
#include "core/cp866.h"
#include "core/real48.h"
#include "support/transistor_fixtures.h"

namespace {

using calc::AllowableNoiseInputs;
using calc::RealNoiseInputs;
using calc::ReceiverCase;
using calc::YParametersInputs;
using catalogue::TransistorKind;
using core::Real;
using core::StoreReal48;
using transistor_fixtures::DefaultBipolar;
using transistor_fixtures::DefaultFieldEffect;

// The symbols a table gives for r, in its order.
template <typename Table, typename Result>
std::vector<std::string> Given(const Table& table, const Result& r) {
  // A quantity is listed as soon as it is given, even if its value is absent, so a figure reported
  // as null with a reason appears too. The order is the table's own, and the tests compare it
  // along with the names.
  std::vector<std::string> symbols;
  for (const auto& field : table)
    if (field.Of(r).given) symbols.emplace_back(field.symbol);
  return symbols;
}

// The value a table gives for symbol (NaN when it gives none).
template <typename Table, typename Result>
Real ValueOf(const Table& table, const Result& r, std::string_view symbol) {
  // NaN equals nothing, itself included, so an EXPECT_EQ on a quantity without a value fails and
  // cannot pass by accident.
  for (const auto& field : table)
    if (field.symbol == symbol) return field.Of(r).value.value_or(std::numeric_limits<Real>::quiet_NaN());
  // An unknown symbol records a failure but does not stop the test; the zero only gives the caller
  // something to go on with.
  ADD_FAILURE() << "no field " << symbol;
  return 0;
}

// The expected values run from about 4e-6 to 6e7, so no single absolute tolerance would suit them.
// The worked examples have seven digits, which keeps their own rounding below the 1e-6 allowed.
// The expected value must not be zero, as it is the divisor.
void ExpectRatio(Real actual, Real expected, const std::string& what) {
  EXPECT_NEAR(static_cast<double>(actual / expected), 1, 1e-6) << what;
}

// Both records filled, the one of the other kind made unusable: only the
// kind's own may be taken.
YParametersInputs Transistor(TransistorKind kind, Real F) {
  YParametersInputs in;
  in.kind = kind;
  in.F = F;
  in.bipolar = DefaultBipolar();
  in.field_effect = DefaultFieldEffect();
  // The model refuses a zero R_ci or C_k, as the refusal test below shows, so a calculation that
  // took the wrong record would come back with impossible set and no figures.
  if (kind == TransistorKind::kBipolar)
    in.field_effect.R_ci = 0;
  else
    in.bipolar.C_k = 0;
  return in;
}

// The expected lists follow the order of the result tables, with the frequency F first, so moving
// a field in a table breaks the comparisons.
const std::vector<std::string> kAdmittances = {"F", "g11", "b11", "g21", "b21", "g12", "b12", "g22", "b22"};
// These come after the admittances in the Y-parameter table, but before them in the table of the
// bipolar stage.
const std::vector<std::string> kBipolarModel = {"alpha", "r_b", "r_e", "R_eq", "f_S", "xi", "nu", "D"};

// Keeps the parts in the order given, so an expected list can mix the shared lists with a few
// symbols of its own.
std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// One table serves both kinds: a bipolar transistor gives 9 + 8 = 17 quantities and a field-effect
// one 9 + 1 = 10, and what belongs only to the other kind is not given.
TEST(CalculateYParameters, TheKindTakesItsTransistorAndGivesItsQuantities) {
  const struct {
    const char* name;
    YParametersInputs in;
    Real g11;  // worked examples at 10 MHz
    std::vector<std::string> symbols;
  } cases[] = {
      {"bipolar", Transistor(TransistorKind::kBipolar, 1e7L), 1.972641e-3L, Joined({kAdmittances, kBipolarModel})},
      {"field-effect", Transistor(TransistorKind::kFieldEffect, 1e7L), 3.947842e-6L, Joined({kAdmittances, {"omega"}})},
  };
  for (const auto& c : cases) {
    const calc::YParametersResult r = calc::CalculateYParameters(c.in);
    ASSERT_TRUE(r.impossible.empty()) << c.name;
    ExpectRatio(r.y.g11, c.g11, c.name);
    EXPECT_EQ(Given(calc::kYParametersResults, r), c.symbols) << c.name;
    // Compared exactly, since the table has to hand over the number in the result without rounding
    // it.
    EXPECT_EQ(ValueOf(calc::kYParametersResults, r, "F"), 1e7L) << c.name;
    EXPECT_EQ(ValueOf(calc::kYParametersResults, r, "g11"), r.y.g11) << c.name;
  }
  const calc::YParametersResult bipolar = calc::CalculateYParameters(cases[0].in);
  EXPECT_EQ(ValueOf(calc::kYParametersResults, bipolar, "r_b"), bipolar.q.r_b);
  const calc::YParametersResult field_effect = calc::CalculateYParameters(cases[1].in);
  // 2π · 1e7 Hz = 6.283185e7 rad/s.
  ExpectRatio(ValueOf(calc::kYParametersResults, field_effect, "omega"), 6.283185e7L, "omega");
}

TEST(CalculateYParameters, ATransistorTheModelCannotTakeIsRefusedWithItsFigure) {
  YParametersInputs in = Transistor(TransistorKind::kBipolar, 1e7L);
  // Both records are now unusable, as Transistor has already zeroed the field-effect R_ci. The
  // message has to name the figure of the kind in use.
  in.bipolar.C_k = 0;
  const calc::YParametersResult r = calc::CalculateYParameters(in);
  EXPECT_EQ(core::Cp866ToUtf8(r.impossible.Text(core::Language::kRussian)), "емкость коллекторного перехода Cк = 0");
  EXPECT_EQ(r.inputs.TransistorName(), in.bipolar.name);
  // A refusal leaves the admittances at zero, while the inputs are still returned, so the
  // transistor can be named.
  EXPECT_EQ(r.y.g11, 0);

  in = Transistor(TransistorKind::kFieldEffect, 1e7L);
  in.field_effect.R_ci = 0;
  EXPECT_EQ(core::Cp866ToUtf8(calc::CalculateYParameters(in).impossible.Text(core::Language::kRussian)),
            "сопротивление сток-исток R_си = 0");
}

// The defaults of a case's form, as FillAllowableNoiseInputs stores them.
AllowableNoiseInputs CaseDefaults(ReceiverCase c) {
  AllowableNoiseInputs in;
  // The first function answers each field it is asked about with the default, rounded to a stored
  // real; the second has nothing to do here. The case has to end up in the record, because
  // CalculateAllowableNoise is given nothing else.
  calc::FillAllowableNoiseInputs(
      c, in, [](const calc::AllowableNoiseField& field) { return StoreReal48(field.range.default_value); },
      [](const calc::AllowableNoiseField&, Real) {});
  return in;
}

TEST(CalculateAllowableNoise, EachCaseGivesItsOwnQuantities) {
  // Shared by the six cases. What stands before them depends on the antenna and not on AM or FM:
  // the derived power if unmatched, the resistance if matched, and the frequency and g11 if
  // magnetic.
  const std::vector<std::string> figure = {"Ta", "Bn", "Nadm", "NadmDb"};
  const struct {
    ReceiverCase c;
    std::vector<std::string> symbols;
  } cases[] = {
      {ReceiverCase::FmUnmatched, Joined({{"Pc"}, figure})},
      {ReceiverCase::AmUnmatched, Joined({{"Pc"}, figure})},
      {ReceiverCase::FmMatched, Joined({{"rA"}, figure})},
      {ReceiverCase::AmMatched, Joined({{"rA"}, figure})},
      {ReceiverCase::AmMagnetic, Joined({{"f", "g11"}, figure})},
      {ReceiverCase::FmMagnetic, Joined({{"f", "g11"}, figure})},
  };
  for (const auto& c : cases) {
    AllowableNoiseInputs in = CaseDefaults(c.c);
    // Needed by the magnetic cases, which take g11 from it. In the other cases the expected
    // symbols show that no g11 is reported, although a transistor is there.
    in.transistor = Transistor(TransistorKind::kBipolar, 1e7L);
    const calc::AllowableNoiseResult r = calc::CalculateAllowableNoise(in);
    const std::string name = "case " + std::to_string(static_cast<int>(c.c));
    ASSERT_TRUE(r.impossible.empty()) << name;
    EXPECT_TRUE(r.figure.computed) << name;
    EXPECT_EQ(Given(calc::kAllowableNoiseResults, r), c.symbols) << name;
    EXPECT_EQ(ValueOf(calc::kAllowableNoiseResults, r, "Nadm"), r.figure.Nadm) << name;
  }
  // An unmatched antenna's power follows from its EMF and resistance.
  const auto unmatched = calc::CalculateAllowableNoise(CaseDefaults(ReceiverCase::FmUnmatched));
  // The expected power is rounded to a stored real just as the model's is; without that the exact
  // comparison could fail in the last bits.
  EXPECT_EQ(unmatched.inputs.Pc, StoreReal48(unmatched.inputs.Ea * unmatched.inputs.Ea / unmatched.inputs.rA));
}

TEST(CalculateAllowableNoise, AMagneticAntennaIsLoadedByTheTransistorAtItsWorkingFrequency) {
  // Both receivers below have to arrive at this number, though the frequency reaches the
  // transistor by a different way in each.
  const Real g11_at_10_mhz = calc::CalculateYParameters(Transistor(TransistorKind::kBipolar, 1e7L)).y.g11;
  // An AM receiver's transistor works at the form's f (10 MHz), whatever the
  // transistor's own frequency says; an FM receiver's at the transistor's.
  AllowableNoiseInputs am = CaseDefaults(ReceiverCase::AmMagnetic);
  // 99 MHz is there to be ignored: if it were used, g11 would differ from the value at 10 MHz.
  am.transistor = Transistor(TransistorKind::kBipolar, 9.9e7L);
  const calc::AllowableNoiseResult am_r = calc::CalculateAllowableNoise(am);
  EXPECT_EQ(am_r.g11, g11_at_10_mhz);
  EXPECT_EQ(am_r.inputs.f, 1e7L);

  AllowableNoiseInputs fm = CaseDefaults(ReceiverCase::FmMagnetic);
  fm.transistor = Transistor(TransistorKind::kBipolar, 1e7L);
  const calc::AllowableNoiseResult fm_r = calc::CalculateAllowableNoise(fm);
  EXPECT_EQ(fm_r.g11, g11_at_10_mhz);
  // For FM the frequency goes the other way, from the transistor into f of the inputs, so the
  // circuit and the transistor are calculated at the same one.
  EXPECT_EQ(fm_r.inputs.f, 1e7L);
  EXPECT_EQ(ValueOf(calc::kAllowableNoiseResults, fm_r, "g11"), g11_at_10_mhz);

  // The loading lowers the figure against the circuit alone at f.
  AllowableNoiseInputs at_f = fm_r.inputs;
  // The inputs are those of the result, with f already filled in, and g11 = 0 takes the load away,
  // so the loading is the only difference between the two figures.
  const calc::AllowableNoiseFigure unloaded = calc::ComputeAllowableNoiseFigure(ReceiverCase::FmMagnetic, at_f, 0);
  EXPECT_LT(fm_r.figure.Nadm, unloaded.Nadm);

  // A transistor the Y-parameter model cannot take: refused, nothing computed.
  fm.transistor.bipolar.I_k = 0;
  const calc::AllowableNoiseResult refused = calc::CalculateAllowableNoise(fm);
  EXPECT_EQ(core::Cp866ToUtf8(refused.impossible.Text(core::Language::kRussian)), "ток коллектора Iк = 0");
  EXPECT_FALSE(refused.figure.computed);
}

TEST(CalculateAllowableNoise, AFigureWithoutAValueIsNullWithItsReason) {
  // Starts from a calculated result and then overwrites Nadm by hand, which tests the table's
  // handling of special figures apart from the model.
  calc::AllowableNoiseResult r = calc::CalculateAllowableNoise(CaseDefaults(ReceiverCase::FmMatched));
  // Captures r by reference, so each lookup sees the figure written just before it.
  const auto field = [&](std::string_view symbol) {
    for (const auto& f : calc::kAllowableNoiseResults)
      if (f.symbol == symbol) return f.Of(r);
    return core::ResultValue::Absent();
  };
  // The largest stored real marks a figure that was capped, so the table gives a reason in place
  // of a number.
  r.figure.Nadm = core::kReal48Max;  // only a lower bound
  EXPECT_FALSE(field("Nadm").value);
  EXPECT_EQ(field("Nadm").status, "beyond the range of a stored real");
  EXPECT_EQ(field("NadmDb").status, "beyond the range of a stored real");
  // A negative ratio has no logarithm. The ratio itself is still a value, while the decibels stay
  // given but empty, so they keep their place in the list.
  r.figure.Nadm = -0.5L;  // D cannot be reached: a figure, but no decibels
  EXPECT_EQ(field("Nadm").value, -0.5L);
  EXPECT_FALSE(field("NadmDb").value);
  EXPECT_TRUE(field("NadmDb").given);
  EXPECT_EQ(field("NadmDb").status, "the required signal-to-noise ratio D is unreachable with this signal");
}

RealNoiseInputs StageDefaults(TransistorKind kind) {
  RealNoiseInputs in;
  // field.value points to the member that the field fills, so one loop serves both forms. The
  // default is rounded to a stored real before Working is applied, not after.
  for (const auto& field :
       kind == TransistorKind::kBipolar ? calc::BipolarRealNoiseForm() : calc::FieldEffectRealNoiseForm())
    in.*field.value = field.Working(StoreReal48(field.range.default_value));
  // Only the two transistor records are taken from it, the unusable one of the other kind
  // included. Its frequency of 0 is dropped, as the stage has F from its own form.
  const YParametersInputs t = Transistor(kind, 0);
  in.kind = kind;
  in.bipolar = t.bipolar;
  in.field_effect = t.field_effect;
  return in;
}

// Here each kind has a table of its own. The bipolar stage gives 12 + 8 + 11 = 31 quantities and
// the field-effect stage 15, with no K3, N3, M3 or Koc among them.
TEST(CalculateRealNoise, TheKindTakesItsStageAndItsTable) {
  const struct {
    const char* name;
    TransistorKind kind;
    Real K0;  // worked examples with the form defaults
    std::vector<std::string> symbols;
  } cases[] = {
      {"bipolar", TransistorKind::kBipolar, 1.215714L,
       Joined({{"F", "K0", "K1", "N1", "M1", "K2", "N2", "M2", "K3", "N3", "M3", "Koc"},
               kBipolarModel,
               {"g11", "b11", "g21", "b21", "c", "G1", "G2", "g_b", "R_n", "G_sum", "G_opt"}})},
      {"field-effect",
       TransistorKind::kFieldEffect,
       1.394847L,
       {"F", "K0", "K1", "N1", "M1", "K2", "N2", "M2", "omega", "g11", "g21", "G1", "G2", "R_n", "G_sum"}},
  };
  for (const auto& c : cases) {
    const calc::RealNoiseResult r = calc::CalculateRealNoise(StageDefaults(c.kind));
    const auto table = calc::RealNoiseResults(c.kind);
    ASSERT_TRUE(r.impossible.empty()) << c.name;
    EXPECT_EQ(Given(table, r), c.symbols) << c.name;
    ExpectRatio(ValueOf(table, r, "K0"), c.K0, c.name);
    EXPECT_EQ(ValueOf(table, r, "F"), 1e7L) << c.name;
  }
}

TEST(CalculateRealNoise, RefusalsAndAFigureWithoutSource) {
  RealNoiseInputs in = StageDefaults(TransistorKind::kFieldEffect);
  in.field_effect.S = 0;
  EXPECT_EQ(core::Cp866ToUtf8(calc::CalculateRealNoise(in).impossible.Text(core::Language::kRussian)),
            "крутизна характеристики S = 0");
  in = StageDefaults(TransistorKind::kBipolar);
  // A negative gain is refused just as the zero slope above is, and the message tells the two
  // apart: "< 0" here, "= 0" there.
  in.bipolar.h21 = -5;
  EXPECT_EQ(core::Cp866ToUtf8(calc::CalculateRealNoise(in).impossible.Text(core::Language::kRussian)),
            "коэффициент усиления тока H21э < 0");

  // Without a source the bipolar stage has no K0, and says why.
  in = StageDefaults(TransistorKind::kBipolar);
  // Unlike the transistor figures above, a zero G_i is no ground for refusal: impossible stays
  // empty, and K0 carries the reason in its status.
  in.G_i = 0;
  const calc::RealNoiseResult r = calc::CalculateRealNoise(in);
  ASSERT_TRUE(r.impossible.empty());
  for (const auto& field : calc::kBipolarRealNoiseResults) {
    if (field.symbol != "K0") continue;
    EXPECT_FALSE(field.Of(r).value);
    EXPECT_EQ(field.Of(r).status, "no source: G_i = 0");
  }
}

}  // namespace
