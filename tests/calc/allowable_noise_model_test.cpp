/*
 * Checks the calculation of a receiver's allowable noise figure for six receiver cases, from
 * worked numbers to the limits of the form's fields. Inputs are built in SI units and rounded to
 * Real48 as the form would hold them, then go through ComputeAllowableNoiseFigure; its Nadm goes
 * on to NadmDb, and the corner test also builds the printed report. The calculation may write Pc
 * into the inputs it is given, so inputs are set up afresh or copied before a call whose starting
 * values matter. A last test ties antenna and modulation to case numbers and titles.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "calc/allowable_noise/allowable_noise_form.h"
#include "calc/allowable_noise/allowable_noise_model.h"
#include "calc/allowable_noise/allowable_noise_report.h"
#include "core/cp866.h"
#include "core/real48.h"
#include "dialogue/allowable_noise_dialogue.h"

namespace {

using calc::AllowableNoiseInputs;
using calc::Real;
using core::StoreReal48;

// A receiver case by the number the results give it.
calc::ReceiverCase Case(int n) { return static_cast<calc::ReceiverCase>(n); }

// A form value as the dialogue stores it: typed in the entry unit, then in SI.
Real Si(Real typed, Real factor = 1) { return StoreReal48(StoreReal48(typed) * factor); }

// The inputs of a case with every field left at its default.
AllowableNoiseInputs Defaults(int c) {
  // A case number outside 1 to 6 matches no branch and gets only Ta.
  AllowableNoiseInputs in;
  in.Ta = 293;
  switch (c) {
    case 1: in.Ea = Si(5, 1e-6L); in.D = 10; in.Fv = Si(10, 1000); in.M = 5; in.rA = 25; break;
    case 2:
      in.Pc = Si(0.2L, 1e-12L); in.rA = 75;
      // The EMF follows from the power as sqrt(Pc * rA): sqrt(0.2e-12 * 75) is 3.873e-6 V. It is
      // rounded once in microvolts and again in volts, the same two roundings Si makes for a typed
      // value; dropping one could change the last bit of the Real48.
      in.Ea = StoreReal48(StoreReal48(std::sqrt(in.Pc * in.rA) * 1e6L) * 1e-6L);
      in.D = 10; in.Fv = Si(10, 1000); in.M = 5;
      break;
    case 3: in.Ea = Si(20, 1e-6L); in.D = 10000; in.Fv = Si(4, 1000); in.rA = 40; break;
    case 4:
      in.Pc = Si(0.5L, 1e-12L); in.rA = 75;
      // Same two roundings as in case 2; here sqrt(0.5e-12 * 75) gives about 6.124 microvolts.
      in.Ea = StoreReal48(StoreReal48(std::sqrt(in.Pc * in.rA) * 1e6L) * 1e-6L);
      in.D = 1000; in.Fv = Si(3.5L, 1000);
      break;
    case 5:
      in.f = Si(10, 1e6L); in.Ea = Si(200, 1e-6L); in.Hd = Si(0.02L); in.D = 10000; in.Fv = Si(3.5L, 1000);
      in.N = Si(0.1L); in.d0 = Si(0.007L); in.Ck = Si(100, 1e-12L);
      break;
    case 6:
      in.f = Si(10, 1e6L); in.Ea = Si(50, 1e-6L); in.Hd = Si(0.02L); in.D = 10; in.Fv = Si(10, 1000);
      in.N = Si(0.1L); in.d0 = Si(0.007L); in.Ck = Si(100, 1e-12L); in.M = 5;
      break;
  }
  return in;
}

// One row of the table of worked examples. An empty Pc means the power is not checked for that
// row.
struct WorkedCase {
  const char* name;
  int receiver_case;
  AllowableNoiseInputs in;
  Real g11;
  Real Bn, Nadm, NadmDb;  // to the digits given, checked within half a unit of the last
  Real Bn_tol, Nadm_tol, Db_tol;
  std::optional<Real> Pc;  // written by the model (cases 1 and 3) or the dialogue
};

// Runs opposite to Defaults(2): the EMF is the given value and the power follows from it, 3.87e-6
// squared over 75, or 1.99692e-13 W. That is slightly under the default 0.2 pW, so the expected
// Nadm is slightly lower too.
AllowableNoiseInputs Case2WithPcZero() {
  AllowableNoiseInputs in = Defaults(2);
  in.Ea = Si(3.87L, 1e-6L);
  in.Pc = StoreReal48(in.Ea * in.Ea / in.rA);
  return in;
}

AllowableNoiseInputs Case1WithIndex(Real M) {
  AllowableNoiseInputs in = Defaults(1);
  in.M = Si(M);
  return in;
}

TEST(ComputeAllowableNoiseFigure, WorkedExamplesWithTheFormDefaults) {
  const WorkedCase cases[] = {
      {"case 1", 1, Defaults(1), 0, 181193.50L, 34.1233L, 15.3305L, 0.005L, 5e-5L, 5e-5L, 1.0e-12L},
      {"case 2", 2, Defaults(2), 0, 181193.50L, 27.2254L, 14.3497L, 0.005L, 5e-5L, 5e-5L, std::nullopt},
      {"case 2, Pc 0, Ea 3.87", 2, Case2WithPcZero(), 0, 181193.50L, 27.1833L, 14.3430L, 0.005L, 5e-5L, 5e-4L,
       1.99692e-13L},
      {"case 3", 3, Defaults(3), 0, 8800, 7.0260L, 8.4671L, 1e-9L, 5e-5L, 5e-5L, 1.0e-11L},
      {"case 4", 4, Defaults(4), 0, 7700, 15.9863L, 12.0375L, 1e-9L, 5e-5L, 5e-5L, std::nullopt},
      {"case 5, 10 MHz, g11 1 mS", 5, Defaults(5), 0.001L, 7700, 9.3957L, 9.7293L, 1e-9L, 5e-5L, 5e-5L,
       std::nullopt},
      {"case 6, 10 MHz, g11 1 mS", 6, Defaults(6), 0.001L, 164721.36L, 27.4506L, 14.3855L, 0.005L, 5e-5L, 5e-5L,
       std::nullopt},
      // M + 1 + sqrt(M) = 2.2071 instead of 8.2361.
      {"case 1, M 0.5", 1, Case1WithIndex(0.5L), 0, 48556.35L, 127.3348L, 21.0495L, 0.005L, 5e-4L, 5e-4L,
       1.0e-12L},
  };
  for (const auto& c : cases) {
    // A copy, because the table is const and the call may write Pc.
    AllowableNoiseInputs in = c.in;
    const auto r = calc::ComputeAllowableNoiseFigure(Case(c.receiver_case), in, c.g11);
    ASSERT_TRUE(r.computed) << c.name;
    EXPECT_NEAR(r.Bn, c.Bn, c.Bn_tol) << c.name;
    EXPECT_NEAR(r.Nadm, c.Nadm, c.Nadm_tol) << c.name;
    const auto db = calc::NadmDb(r.Nadm);
    // Must stop the test here, since *db is read next. The value is 10 lg Nadm: 34.1233 gives
    // 15.3305.
    ASSERT_TRUE(db.has_value()) << c.name;
    EXPECT_NEAR(*db, c.NadmDb, c.Db_tol) << c.name;
    if (c.Pc) {
      // Compared as a ratio: the powers are near 1e-12 W, so an absolute tolerance of 1e-5 would
      // accept almost anything.
      EXPECT_NEAR(in.Pc / *c.Pc, 1, 1e-5L) << c.name;
    }
    // Every result is held as a Real48.
    EXPECT_EQ(r.Bn, StoreReal48(r.Bn)) << c.name;
    EXPECT_EQ(r.Nadm, StoreReal48(r.Nadm)) << c.name;
    EXPECT_EQ(in.Pc, StoreReal48(in.Pc)) << c.name;
  }
  // The EMF the matched-antenna form shows for the default power.
  EXPECT_NEAR(Defaults(2).Ea, 3.873e-6L, 5e-10L);
}

TEST(ComputeAllowableNoiseFigure, MatchedAntennaSignalTooWeakGivesNoDecibels) {
  // Below 0.07326 * kTB * D the formula gives Nadm <= 0: even a noiseless
  // receiver cannot reach D.  With the defaults of case 2 that is Pc up to 5.37e-16 W.
  struct Weak {
    const char* name;
    Real Pc;
    bool reachable;
  };
  const Weak cases[] = {{"0.0005 pW", 5e-16L, false}, {"0.00054 pW", 5.4e-16L, true}, {"0 W", 0, false}};
  for (const auto& c : cases) {
    AllowableNoiseInputs in = Defaults(2);
    // Only the power changes and Ea keeps its default, so the outcome has to follow Pc in this
    // case.
    in.Pc = StoreReal48(c.Pc);
    const auto r = calc::ComputeAllowableNoiseFigure(Case(2), in);
    ASSERT_TRUE(r.computed) << c.name;
    EXPECT_TRUE(std::isfinite(r.Nadm)) << c.name;
    EXPECT_EQ(r.Nadm > 0, c.reachable) << c.name;
    EXPECT_EQ(calc::NadmDb(r.Nadm).has_value(), c.reachable) << c.name;
  }
}

TEST(ComputeAllowableNoiseFigure, InputsWithoutMeaningAreNotComputed) {
  // A transistor with a negative input conductance cancels the circuit's losses.
  AllowableNoiseInputs in = Defaults(5);
  auto r = calc::ComputeAllowableNoiseFigure(Case(5), in, -1);
  EXPECT_FALSE(r.computed);
  // A refused calculation reports 0 rather than a partly worked figure.
  EXPECT_EQ(r.Nadm, 0);
  // de = 0.007 + 0.01 * g11 * 159.15 turns negative below g11 = -4.4 mS.
  in = Defaults(6);
  // 159.15 ohms is the reactance of 100 pF at 10 MHz. At -5 mS de is 0.007 - 0.00796, below zero;
  // at -4 mS it is 0.007 - 0.00637, still positive, so the two calls enclose the limit.
  r = calc::ComputeAllowableNoiseFigure(Case(6), in, -0.005L);
  EXPECT_FALSE(r.computed);
  r = calc::ComputeAllowableNoiseFigure(Case(6), in, -0.004L);
  EXPECT_TRUE(r.computed);
  // rA = 0 of an unmatched antenna (the form does not take it).
  in = Defaults(1);
  in.rA = 0;
  r = calc::ComputeAllowableNoiseFigure(Case(1), in);
  EXPECT_FALSE(r.computed);
  // Case 1 derives Pc as Ea squared over rA, so a zero rA must not leave an infinite power in the
  // inputs.
  EXPECT_TRUE(std::isfinite(in.Pc));
}

// Every corner of every field's range, for every case: finite results, a
// positive bandwidth, and decibels exactly when Nadm > 0.
struct Range {
  Real AllowableNoiseInputs::*field;
  Real lo, hi;  // in SI units
};

TEST(ComputeAllowableNoiseFigure, FiniteOnEveryCornerOfTheFormRanges) {
  using I = AllowableNoiseInputs;
  const std::vector<Range> fm = {{&I::Fv, 2, 2e7L}, {&I::M, 0.5L, 20}, {&I::D, 2, 20}};
  const std::vector<Range> am = {{&I::Fv, 2, 2e7L}, {&I::D, 3, 1e5L}};
  const std::vector<Range> magnetic = {{&I::Ea, 5e-9L, 5e-3L}, {&I::Hd, 1e-3L, 2},   {&I::N, 0.01L, 1},
                                       {&I::d0, 2e-4L, 0.3L},  {&I::Ck, 1e-11L, 1e-9L}, {&I::f, 1e4L, 1e9L}};
  struct Case {
    int c;
    std::vector<Range> ranges;
  };
  // Takes the first list by value, so fm and am stay unchanged for the next case.
  auto join = [](std::vector<Range> a, const std::vector<Range>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // Where rA is a field, its lower end is the smallest positive Real48, since zero is refused. Pc
  // does start at 0, which must still compute.
  const Case cases[] = {
      {1, join(fm, {{&I::Ea, 5e-9L, 5e-3L}, {&I::rA, core::kReal48Min, 1e4L}})},
      {2, join(fm, {{&I::Pc, 0, 1e-12L}})},
      {3, join(am, {{&I::Ea, 5e-9L, 5e-3L}, {&I::rA, core::kReal48Min, 100}})},
      {4, join(am, {{&I::Pc, 0, 1e-11L}})},
      {5, join(am, magnetic)},
      {6, join(fm, magnetic)},
  };
  for (const auto& c : cases) {
    const std::size_t n = c.ranges.size();
    // Negative conductances are left out because they can make a magnetic case refuse to compute.
    for (Real g11 : {Real(0), Real(1e-3L), Real(10)}) {
      // Bit k of corner picks the high or low end of field k: corner 5, binary 101, raises fields
      // 0 and 2 and lowers the others. Case 6 has nine fields, hence 512 corners for each g11.
      for (unsigned corner = 0; corner < (1u << n); ++corner) {
        AllowableNoiseInputs in = Defaults(c.c);
        for (std::size_t k = 0; k < n; ++k)
          in.*c.ranges[k].field = StoreReal48((corner >> k) & 1 ? c.ranges[k].hi : c.ranges[k].lo);
        if (c.c == 2 || c.c == 4) in.rA = 75;
        // The local struct Case hides the helper function of that name, so the call needs the
        // leading ::.
        const auto r = calc::ComputeAllowableNoiseFigure(::Case(c.c), in, g11);
        SCOPED_TRACE("case " + std::to_string(c.c) + " corner " + std::to_string(corner));
        ASSERT_TRUE(r.computed);
        EXPECT_TRUE(std::isfinite(r.Bn) && r.Bn > 0);
        EXPECT_TRUE(std::isfinite(r.Nadm));
        EXPECT_TRUE(std::isfinite(in.Pc));
        const auto db = calc::NadmDb(r.Nadm);
        EXPECT_EQ(db.has_value(), r.Nadm > 0);
        if (db) {
          EXPECT_TRUE(std::isfinite(*db));
        }
        // Built even when there are no decibels, so the report must also cope with Nadm at or
        // below zero. The search is case-sensitive, hence the several spellings.
        const auto report = calc::BuildAllowableNoiseReport(::Case(c.c), in, r);
        for (const auto& line : report.file) {
          EXPECT_EQ(line.find("nan"), std::string::npos) << line;
          EXPECT_EQ(line.find("inf"), std::string::npos) << line;
          EXPECT_EQ(line.find("Inf"), std::string::npos) << line;
          EXPECT_EQ(line.find("NaN"), std::string::npos) << line;
        }
      }
    }
  }
}

TEST(ReceiverCase, EveryChoiceIsOneCaseWithItsTitle) {
  using calc::AntennaKind;
  using calc::ModulationKind;
  struct Choice {
    AntennaKind antenna;
    ModulationKind modulation;
    int c;
    const char* title;
  };
  // The numbering follows no single pattern: FM comes before AM for the first two antennas, but
  // the magnetic antenna has AM as 5 and FM as 6.
  const Choice choices[] = {
      {AntennaKind::Unmatched, ModulationKind::FM, 1, "ЧМ РПрУ С НЕСОГЛАСОВАННОЙ АНТЕННОЙ"},
      {AntennaKind::Matched, ModulationKind::FM, 2, "ЧМ РПрУ С СОГЛАСОВАННОЙ АНТЕННОЙ"},
      {AntennaKind::Unmatched, ModulationKind::AM, 3, "АМ РПрУ С НЕСОГЛАСОВАННОЙ АНТЕННОЙ"},
      {AntennaKind::Matched, ModulationKind::AM, 4, "АМ РПрУ С СОГЛАСОВАННОЙ АНТЕННОЙ"},
      {AntennaKind::Magnetic, ModulationKind::AM, 5, "АМ РПрУ С МАГНИТНОЙ АНТЕННОЙ"},
      {AntennaKind::Magnetic, ModulationKind::FM, 6, "ЧМ РПрУ С МАГНИТНОЙ АНТЕННОЙ"},
  };
  for (const auto& ch : choices) {
    EXPECT_EQ(calc::ReceiverCaseOf(ch.antenna, ch.modulation), Case(ch.c));
    const std::string title = calc::CaseTitle(Case(ch.c));
    EXPECT_EQ(core::Cp866ToUtf8(title), ch.title);
    // Measured on the CP866 text, where a character is one byte; in UTF-8 each Cyrillic letter
    // would count twice. The title of case 1 fills all 34 places.
    EXPECT_LE(title.size(), 34u);
  }
}

}  // namespace
