#include "calc/yparams/yparams_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/cp866.h"
#include "core/real48.h"
#include "support/transistor_fixtures.h"

namespace {

using calc::BipolarYModel;
using calc::FieldEffectYModel;
using calc::YParameters;
using catalogue::BipolarTransistor;
using catalogue::FieldEffectTransistor;
using core::Real;

using transistor_fixtures::DefaultBipolar;
using transistor_fixtures::DefaultFieldEffect;

// A value against a figure given to a number of significant digits: within
// half a unit of the last digit.
struct Figure {
  const char* name;
  Real value;
  Real expected;
  Real last_digit;  // the value of one unit in the last digit given
};

void ExpectFigures(std::initializer_list<Figure> figures) {
  for (const auto& f : figures) {
    EXPECT_NEAR(static_cast<double>(f.value), static_cast<double>(f.expected),
                static_cast<double>(f.last_digit) / 2)
        << f.name;
    EXPECT_EQ(f.value, core::StoreReal48(f.value)) << f.name << " is not stored as a Real48";
  }
}

TEST(BipolarModel, FormDefaultsAtTenMegahertz) {
  const BipolarYModel m = calc::ComputeBipolarModel(DefaultBipolar(), 1e7L);
  ASSERT_TRUE(m.impossible.empty());
  ExpectFigures({
      {"alpha", m.q.alpha, 0.990099L, 1e-6L},
      {"r_b", m.q.r_b, 1, 1e-9L},
      {"r_e", m.q.r_e, 5.069307L, 1e-6L},
      {"R_eq", m.q.R_eq, 5.079307L, 1e-6L},
      {"f_S", m.q.f_S, 5.079307e9L, 1e3L},
      {"xi", m.q.xi, 1.968773e-3L, 1e-9L},
      {"nu", m.q.nu, 0.01L, 1e-12L},
      {"D", m.q.D, 1.0000039L, 1e-7L},
      {"g11", m.y.g11, 1.972641e-3L, 1e-9L},
      {"b11", m.y.b11, 1.964889e-3L, 1e-9L},
      {"g21", m.y.g21, 0.1949272L, 1e-7L},
      {"b21", m.y.b21, -3.837674e-4L, 1e-10L},
      {"g12", m.y.g12, -6.172880e-7L, 1e-13L},
      {"b12", m.y.b12, -3.135395e-4L, 1e-10L},
      {"g22", m.y.g22, 1.001218e-4L, 1e-10L},
      {"b22", m.y.b22, 3.760098e-4L, 1e-10L},
  });
}

TEST(BipolarModel, HigherFrequencyRaisesG11AndLowersY21AsOneOverRootD) {
  const BipolarTransistor t = DefaultBipolar();
  const BipolarYModel low = calc::ComputeBipolarModel(t, 1e7L);
  const BipolarYModel high = calc::ComputeBipolarModel(t, 5e8L);
  EXPECT_GT(high.y.g11, low.y.g11);
  auto magnitude = [](const YParameters& y) { return std::hypot(y.g21, y.b21); };
  // |Y21| sqrt(D) = beta / ((beta + 1) R_eq) at every frequency.
  EXPECT_NEAR(static_cast<double>(magnitude(low.y) * std::sqrt(low.q.D)),
              static_cast<double>(magnitude(high.y) * std::sqrt(high.q.D)), 1e-9);
  EXPECT_LT(magnitude(high.y), magnitude(low.y));
}

TEST(FieldEffectModel, FormDefaultsAtTenMegahertz) {
  const FieldEffectYModel m = calc::ComputeFieldEffectModel(DefaultFieldEffect(), 1e7L);
  ASSERT_TRUE(m.impossible.empty());
  ExpectFigures({
      {"g11", m.y.g11, 3.947842e-6L, 1e-12L},
      {"b11", m.y.b11, 3.769911e-4L, 1e-10L},
      {"g21", m.y.g21, 3.448276e-3L, 1e-9L},
      {"b21", m.y.b21, -6.283185e-5L, 1e-11L},
      {"g12", m.y.g12, 0, 1e-30L},
      {"b12", m.y.b12, -6.283185e-5L, 1e-11L},
      {"g22", m.y.g22, 1e-5L, 1e-13L},
      {"b22", m.y.b22, 6.283185e-5L, 1e-11L},
  });
}

TEST(FieldEffectModel, FrequencyLawsAndFiguresThatEnterNoAdmittance) {
  const FieldEffectTransistor t = DefaultFieldEffect();
  const YParameters a = calc::ComputeFieldEffectModel(t, 1e7L).y;
  const YParameters b = calc::ComputeFieldEffectModel(t, 3e7L).y;
  EXPECT_NEAR(static_cast<double>(b.g11 / a.g11), 9.0, 1e-9);
  for (auto [x, y] : {std::pair{a.b11, b.b11}, {a.b12, b.b12}, {a.b21, b.b21}, {a.b22, b.b22}})
    EXPECT_NEAR(static_cast<double>(y / x), 3.0, 1e-9);
  EXPECT_EQ(a.g21, b.g21);
  EXPECT_EQ(a.g22, b.g22);
  EXPECT_EQ(a.b21, a.b12);

  FieldEffectTransistor other = t;
  other.R_zi = 1e10L;
  other.C_cio = core::StoreReal48(7e-12L);
  const YParameters c = calc::ComputeFieldEffectModel(other, 1e7L).y;
  EXPECT_EQ(std::make_tuple(c.g11, c.b11, c.g21, c.b21, c.g12, c.b12, c.g22, c.b22),
            std::make_tuple(a.g11, a.b11, a.g21, a.b21, a.g12, a.b12, a.g22, a.b22));
}

bool AllZero(const YParameters& y) {
  return y.g11 == 0 && y.b11 == 0 && y.g21 == 0 && y.b21 == 0 && y.g12 == 0 && y.b12 == 0 && y.g22 == 0 &&
         y.b22 == 0;
}

TEST(BipolarModel, ADivisorOfZeroNamesTheFigureAndGivesNoNumbers) {
  const struct {
    const char* name;
    std::function<void(BipolarTransistor&)> change;
    const char* figure;
  } cases[] = {
      {"h21 0", [](BipolarTransistor& t) { t.h21 = 0; }, "коэффициент усиления тока H21э = 0"},
      {"h21 -1", [](BipolarTransistor& t) { t.h21 = -1; }, "коэффициент усиления тока H21э = -1"},
      {"f_gr 0", [](BipolarTransistor& t) { t.f_gr = 0; }, "граничная частота F.гр = 0"},
      {"t_k 0", [](BipolarTransistor& t) { t.t_k = 0; }, "постоянная времени обратной связи Tк = 0"},
      {"C_k 0", [](BipolarTransistor& t) { t.C_k = 0; }, "емкость коллекторного перехода Cк = 0"},
      {"I_k 0", [](BipolarTransistor& t) { t.I_k = 0; }, "ток коллектора Iк = 0"},
      {"w 0 (2.5 in the catalogue)", [](BipolarTransistor& t) { t.w = 0; }, "коэффициент технологии W = 0"},
      {"first zero in the order of the form",
       [](BipolarTransistor& t) { t.I_k = 0, t.C_k = 0, t.f_gr = 0; }, "граничная частота F.гр = 0"},
      {"base resistance too small to store",
       [](BipolarTransistor& t) { t.t_k = core::kReal48Min, t.C_k = 1e30L; },
       "сопротивление базы r_б = Tк*W/Cк = 0"},
      {"negative figures that cancel in R_eq",
       [](BipolarTransistor& t) {
         // beta -2 gives alpha 2 and r_e = 25.6 * 2 / 5; r_b = 2 r_e makes r_b / beta = -r_e.
         t.h21 = -2, t.I_k = 5, t.w = 1, t.C_k = 1;
         t.t_k = 2 * core::StoreReal48(25.6L * 2 / 5);
       },
       "сопротивление R_экв = r_э + r_б/H21э = 0"},
  };
  for (const auto& c : cases) {
    BipolarTransistor t = DefaultBipolar();
    c.change(t);
    const BipolarYModel m = calc::ComputeBipolarModel(t, 1e7L);
    EXPECT_FALSE(m.impossible.empty()) << c.name;
    EXPECT_EQ(core::Cp866ToUtf8(m.impossible.Text(core::Language::kRussian)), c.figure) << c.name;
    EXPECT_TRUE(AllZero(m.y)) << c.name;
  }
}

TEST(FieldEffectModel, ZeroDrainResistanceOrCancellingGainNamesTheFigure) {
  FieldEffectTransistor t = DefaultFieldEffect();
  t.R_ci = 0;
  FieldEffectYModel m = calc::ComputeFieldEffectModel(t, 1e7L);
  EXPECT_EQ(core::Cp866ToUtf8(m.impossible.Text(core::Language::kRussian)), "сопротивление сток-исток R_си = 0");
  EXPECT_TRUE(AllZero(m.y));

  t = DefaultFieldEffect();
  t.S = -0.025L, t.R_i = 40;  // S R_i = -1
  m = calc::ComputeFieldEffectModel(t, 1e7L);
  EXPECT_FALSE(m.impossible.empty());
  EXPECT_TRUE(AllZero(m.y));

  t = DefaultFieldEffect();
  t.S = 0, t.C_zio = 0, t.C_zco = 0, t.R_i = 0;  // zeros the model does not divide by
  m = calc::ComputeFieldEffectModel(t, 1e7L);
  EXPECT_TRUE(m.impossible.empty());
  EXPECT_TRUE(AllZero(YParameters{m.y.g11, m.y.b11, m.y.g21, m.y.b21, m.y.g12, m.y.b12, 0, m.y.b22}));
}

// A sweep's model, its frequency-free quantities worked out once, gives at
// each frequency the bits and the refusal of the whole calculation there:
// both kinds, a transistor the model refuses, frequencies from 1 Hz to the
// gigahertz.
TEST(YParametersSweep, AtEachFrequencyAsTheWholeCalculation) {
  std::vector<calc::YParametersInputs> transistors(4);
  transistors[0].bipolar = DefaultBipolar();
  transistors[1].bipolar = DefaultBipolar();
  transistors[1].bipolar.C_k = 0;
  transistors[2].kind = catalogue::TransistorKind::kFieldEffect;
  transistors[2].field_effect = DefaultFieldEffect();
  transistors[3].kind = catalogue::TransistorKind::kFieldEffect;
  transistors[3].field_effect = DefaultFieldEffect();
  transistors[3].field_effect.R_ci = 0;
  const auto bits_of = [](const YParameters& y) {
    std::vector<double> v;
    for (Real x : {y.g11, y.b11, y.g21, y.b21, y.g12, y.b12, y.g22, y.b22}) v.push_back(static_cast<double>(x));
    return v;
  };
  for (const calc::YParametersInputs& transistor : transistors) {
    const calc::YParametersSweep sweep(transistor);
    for (Real F : {1.0L, 1e6L, 1.001e6L, 1e7L, 123456789.0L, 3e9L}) {
      calc::YParametersInputs at = transistor;
      at.F = core::StoreReal48(F);
      const calc::YParametersResult whole = calc::CalculateYParameters(at);
      const calc::YParametersAt point = sweep.At(at.F);
      EXPECT_EQ(point.impossible, whole.impossible) << static_cast<double>(F);
      EXPECT_EQ(bits_of(point.y), bits_of(whole.y)) << static_cast<double>(F);
    }
  }
}

}  // namespace
