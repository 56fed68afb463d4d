#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "calc/filter/filter_model.h"
#include "calc/filter/filter_report.h"
#include "calc/filter/synthesis.h"
#include "core/cp866.h"

namespace {

// A designed state evaluated, and the report of it.
struct Built {
  calc::filter::FilterResponse response;
  core::Report report;
};
Built Build(calc::filter::FilterState& st) {
  Built b;
  b.response = calc::filter::EvaluateFilter(st);
  b.report = calc::filter::WriteFilterReport(st, b.response);
  return b;
}

using calc::filter::DesignFault;
using calc::filter::FilterState;
using core::Real;
using core::StoreReal48;

// The form defaults of both forms, as the dialogue stores them.
FilterState DefaultInputs() {
  FilterState st;
  st.Fc = StoreReal48(10000 * 1000.0L);
  st.m = StoreReal48(0.1L);
  st.n = StoreReal48(0.1L);
  st.Gs = StoreReal48(0.025L);
  st.g11 = StoreReal48(0.004L);
  st.Ck = StoreReal48(StoreReal48(60) * 1e-12L);
  st.d0 = StoreReal48(0.01L);
  st.de = calc::filter::EquivalentDamping(st.Fc, st.m, st.n, st.Gs, st.g11, st.Ck, st.d0);
  st.dFsp = 7000 * 1000.0L;
  st.Se = 32;
  st.Se07 = 3;
  st.Nmax = 2;
  st.Fstart = 9000 * 1000.0L;
  st.Fend = 11000 * 1000.0L;
  st.Fstep = 100 * 1000.0L;
  st.Fp = StoreReal48(st.Fc * st.de);
  return st;
}

FilterState DesignedDefaults() {
  FilterState st = DefaultInputs();
  calc::filter::DesignFilter(st);
  return st;
}

TEST(EquivalentDamping, DefaultCircuit) {
  const FilterState st = DefaultInputs();
  // rho = 265.258 ohm, Ge = 3.27699e-4 S.
  EXPECT_NEAR(st.de, 0.0869249, 5e-8);
  EXPECT_EQ(st.de, StoreReal48(st.de));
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

TEST(DesignFilter, DefaultsOfBothForms) {
  FilterState st = DesignedDefaults();
  ASSERT_EQ(st.fault, DesignFault::kNone);
  EXPECT_EQ(st.passes, 15);
  EXPECT_EQ(st.N, 3);

  struct Value {
    const char* name;
    Real got, expected, tolerance;
  };
  const Real edge = calc::filter::Selectivity(st, st.Fedge);
  const Real spurious = calc::filter::Selectivity(st, st.Fsp);
  calc::filter::MismatchLoss(st, st.Fc);
  const Real K_at_Fc = st.K;
  const Value values[] = {
      {"Fp, kHz", st.Fp / 1000, 869.249, 5e-4L},
      {"fL, kHz", st.fL / 1000, 9321.986, 5e-4L},
      {"fH, kHz", st.fH / 1000, 10678.014, 5e-4L},
      {"Fedge, kHz", st.Fedge / 1000, 10000 - 869.249 / 2, 5e-4L},
      {"A0, dB", st.A0, 15.741, 5e-4L},
      {"S at the band edge, dB", edge, 2.874, 5e-4L},
      {"S on the spurious channel, dB", spurious, 39.864, 5e-4L},
      {"K at Fc", K_at_Fc, 0.8416, 5e-5L},
      {"TL2, s", st.TL2, 1.0841e-9L, 5e-14L},
      {"TC1, s", st.TC1, 1.5989e-8L, 5e-13L},
      {"TC2, s", st.TC2, 2.0493e-7L, 5e-12L},
  };
  for (const auto& v : values) EXPECT_NEAR(v.got, v.expected, v.tolerance) << v.name;
  // Every stored quantity is a Real48.
  for (Real stored : {st.fL, st.fH, st.N, st.A0, st.TL2, st.TC1, st.TC2, st.K, st.a, st.b, st.r1, st.r2})
    EXPECT_EQ(stored, StoreReal48(stored));
  // At the signal frequency the selectivity is 0 up to the rounding of A0.
  EXPECT_NEAR(calc::filter::Selectivity(st, st.Fc), 0, 1e-9L);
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
    FilterState st = DefaultInputs();
    st.de = StoreReal48(c.de);
    st.dFsp = c.dFsp_khz * 1000;
    st.Fp = StoreReal48(st.Fc * st.de);
    calc::filter::DesignFilter(st);
    EXPECT_EQ(st.fault, c.fault) << c.name;
    EXPECT_TRUE(std::isfinite(st.N) && std::isfinite(st.A0)) << c.name;
  }

  // The N of the spurious channel inside the band.
  FilterState st = DefaultInputs();
  st.de = StoreReal48(0.3L);
  st.dFsp = 1000 * 1000.0L;
  st.Fp = StoreReal48(st.Fc * st.de);
  calc::filter::DesignFilter(st);
  EXPECT_EQ(st.N, -373);
}

TEST(DesignFilter, WideningThatNeverReachesTheEdgeAttenuationIsGivenUp) {
  // A pass band as wide as the detuning at 1 GHz: N runs into the millions and
  // the band edge never gets below Se_0.7.
  FilterState st = DefaultInputs();
  st.Fc = 1e9L;
  st.de = StoreReal48(1e-6L);
  st.dFsp = 1000;
  st.Se07 = 2;
  st.Fp = StoreReal48(st.Fc * st.de);
  calc::filter::DesignFilter(st);
  EXPECT_EQ(st.fault, DesignFault::kEndlessWidening);
  EXPECT_EQ(st.passes, calc::filter::kMaxWideningPasses);
}

TEST(MismatchLoss, NonPositiveArgumentGivesZeroAndIsRecorded) {
  // A lower cut-off far below zero makes K small and negative, and L negative.
  FilterState st = DefaultInputs();
  st.fL = -1.1916e7L;
  st.fH = 1.2e7L;
  const Real f = 1e5L;
  EXPECT_EQ(calc::filter::MismatchLoss(st, f), 0);
  EXPECT_LT(st.K, 0);
  EXPECT_EQ(st.fault, DesignFault::kNonPositiveLog);
  EXPECT_EQ(st.fault_frequency, f);
  // The first fault stays.
  calc::filter::MismatchLoss(st, 2 * f);
  EXPECT_EQ(st.fault_frequency, f);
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
    FilterState st = DefaultInputs();
    st.fL = c.fL;
    st.fH = c.fH;
    st.de = c.de;
    st.N = 3;
    const Real la = calc::filter::LinkAttenuation(st, c.f);
    const Real ml = calc::filter::MismatchLoss(st, c.f);
    const Real s = calc::filter::Selectivity(st, c.f);
    EXPECT_TRUE(std::isfinite(la) && std::isfinite(ml) && std::isfinite(s)) << c.name;
    EXPECT_TRUE(std::isfinite(st.phi) && std::isfinite(st.K) && std::isfinite(st.s)) << c.name;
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
          FilterState st = DefaultInputs();
          st.Fc = Fc;
          st.de = StoreReal48(de);
          st.dFsp = dFsp;
          st.Se = Se;
          st.Fstart = std::max(1e3L, StoreReal48(Fc * 0.5L));
          st.Fend = StoreReal48(Fc * 1.5L);
          st.Fstep = std::max(1e3L, StoreReal48(Fc / 20));
          st.Fp = StoreReal48(st.Fc * st.de);
          calc::filter::DesignFilter(st);
          if (st.fault != DesignFault::kNone) continue;
          ++designed;
          const Built built = Build(st);
          for (const auto& line : built.report.file) {
            const std::string text = core::Cp866ToUtf8(line);
            EXPECT_EQ(text.find("nan"), std::string::npos) << text;
            EXPECT_EQ(text.find("inf"), std::string::npos) << text;
          }
          for (const auto& p : built.response.table) EXPECT_TRUE(std::isfinite(p.selectivity));
        }
  EXPECT_GT(designed, 10);
}

}  // namespace

// The link's a is one quotient plus 1, rounded once when it is stored, and
// the mismatch loss takes 2 / K unrounded: rounding the quotients on their
// own as well shifts the last bit of a and L at some frequencies, which shows
// in the table as "-0.000" against "0.000".
TEST(LinkQuantities, QuotientsInsideAStoredValueAreNotRoundedOnTheirOwn) {
  FilterState st = DesignedDefaults();
  int twice_rounded_differs = 0;
  for (int i = 0; i <= 2000; ++i) {
    const Real f = StoreReal48(st.Fstart + i * (st.Fend - st.Fstart) / 2000);
    calc::filter::MismatchLoss(st, f);
    const Real fL = st.fL, fH = st.fH;
    const Real q = 2 * fL * fL * (f * f - fH * fH) / (f * f * (fH * fH - fL * fL));
    ASSERT_EQ(st.a, StoreReal48(q + 1)) << "f = " << static_cast<double>(f);
    twice_rounded_differs += StoreReal48(StoreReal48(q) + 1) != st.a;
  }
  // The sweep does reach frequencies where the two roundings part.
  EXPECT_GT(twice_rounded_differs, 0);
}
