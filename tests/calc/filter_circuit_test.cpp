#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>

#include "calc/filter/e24.h"
#include "calc/filter/filter_circuit.h"
#include "calc/filter/filter_model.h"
#include "calc/filter/netlist.h"
#include "calc/filter/synthesis.h"
#include "core/two_port.h"
#include "support/filter_fixtures.h"

namespace {

using calc::filter::FilterInputs;
using calc::filter::FilterResult;
using core::Real;
using core::StoreReal48;

// The form defaults calculated, with other damping forms' figures on request.
FilterResult Calculated(Real Ck_pF = 60, Real d0 = 0.01L, Real Se = 32) {
  FilterInputs in = filter_fixtures::DefaultInputs();
  in.Ck = StoreReal48(Ck_pF * 1e-12L);
  in.d0 = StoreReal48(d0);
  in.Se = Se;
  return calc::filter::Calculate(in);
}

void ExpectRelative(Real actual, Real expected, const char* what) {
  EXPECT_LE(std::abs(actual - expected), 1e-6L * std::abs(expected))
      << what << ": " << static_cast<double>(actual) << " against " << static_cast<double>(expected);
}

TEST(FilterCircuit, ALinkOfTheCircuitGivesTheModelsLinkFigures) {
  // Three designs, each at three frequencies: below, inside and above the band.
  const FilterResult results[] = {Calculated(), Calculated(200, 0.002L, 40), Calculated(60, 0.01L, 45)};
  for (const FilterResult& r : results) {
    ASSERT_TRUE(r.Designed());
    const calc::filter::FilterDesign& d = r.design;
    for (Real R0 : {Real(1), r.circuit.R0, Real(50)}) {
      const calc::filter::FilterCircuit c = calc::filter::DesignCircuit(d, R0);
      for (Real f : {d.fL * 0.9L, d.Fc * 1.01L, d.fH * 1.7L}) {
        SCOPED_TRACE(testing::Message() << "R0 " << static_cast<double>(R0) << ", f " << static_cast<double>(f));
        const calc::filter::LinkFigures model = calc::filter::Link(d, f);
        const calc::filter::CircuitLinkFigures link = calc::filter::EvaluateLink(c, f);
        ExpectRelative(link.a, model.a, "a");
        ExpectRelative(link.b, model.b, "b");
        ExpectRelative(link.K, model.K, "K");
        // The attenuation constant is the real part of arcosh(a + jb), in dB
        // by the model's 8.6859 for 20 / ln 10.
        const Real circuit_dB = 8.6859L * std::acosh(std::complex<long double>(link.a, link.b)).real();
        EXPECT_NEAR(calc::filter::LinkAttenuation(model), circuit_dB, 1e-6L * (1 + circuit_dB));
      }
    }
  }
}

TEST(FilterCircuit, DefaultTerminationMakesC2TheCircuitCapacitance) {
  const FilterInputs in = filter_fixtures::DefaultInputs();
  const FilterResult r = calc::filter::Calculate(in);
  const calc::filter::FilterCircuit& c = r.circuit;
  EXPECT_EQ(c.R0, calc::filter::DefaultTerminatingResistance(r.design, in.Ck));
  EXPECT_NEAR(static_cast<double>(c.C2 / in.Ck), 1, 1e-12);
  EXPECT_NEAR(static_cast<double>(c.R0), 3415.451, 1e-3);
  EXPECT_EQ(c.L2, r.design.TL2 * c.R0);
  EXPECT_EQ(c.C1, r.design.TC1 / c.R0);
  EXPECT_EQ(c.N, 3);
  // An inductor's loss: a quality of 1/de at every frequency.
  EXPECT_NEAR(static_cast<double>(2 * M_PI * 1e7 * c.L2 / calc::filter::LossResistance(c, c.L2, 1e7L)),
              static_cast<double>(r.design.de), 1e-15);
}

TEST(E24, NearestPreferredValueOnALogarithmicScale) {
  const struct {
    Real value, e24;
  } cases[] = {
      {60e-12L, 62e-12L}, {4.6814e-12L, 4.7e-12L}, {1, 1}, {9.6, 10}, {95.3, 91},  // 95.3 is nearer 91 than 100
      {95.5, 100},        {1.04e6L, 1e6L},         {1.05e6L, 1.1e6L}, {0.0123L, 0.012L},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(static_cast<double>(calc::filter::NearestE24(c.value) / c.e24), 1, 1e-12) << static_cast<double>(c.value);
  EXPECT_EQ(calc::filter::NearestE24(0), 0);
  EXPECT_EQ(calc::filter::NearestE24(-5), 0);
  EXPECT_EQ(calc::filter::NearestE24(INFINITY), 0);
}

TEST(Netlist, LinksBetweenInAndOutWithHalfArmsAtTheEnds) {
  FilterResult r = Calculated();
  r.response.table = {{9e6L, 0}, {9.5e6L, 0}, {1e7L, 0}};
  const std::string deck = calc::filter::BuildSpiceNetlist(r);
  for (const char* line : {"V1 src 0 DC 0 AC 2\n", "RS src in 3.415451177394", "CS1 in n1 ", "CS2 n1 n2 ",
                           "CS3 n2 out ", "LP0 in 0 7.4052210279", "CP0 in 0 2.99999999999", "LP1 n1 0 3.7026105139",
                           "CP2 n2 0 5.99999999999", "LP3 out 0 7.4052210279", "RL out 0 3.415451177394",
                           "\n.ac lin 3 9.000000000000000e+06 1.000000000000000e+07\n", "\n.end\n",
                           "* Fc = 10 MHz, N = 3, fL = 9.322 MHz, fH = 10.678 MHz\n",
                           "* R0 = 3.4155 kΩ, L2 = 3.7026 µH, C1 = 4.6814 pF, C2 = 60 pF\n",
                           "* nearest E24 capacitors: C1 = 4.7 pF, C2 = 62 pF, C2/2 = 30 pF\n",
                           // Fixed losses at Fc, which every analysis reads: 2π·Fc·L/de of a whole arm and
                           // twice that of a half arm.
                           "RP1 n1 0 2.6763552078", "RP0 in 0 5.3527104156", "RP3 out 0 5.3527104156"})
    EXPECT_NE(deck.find(line), std::string::npos) << line << "\n" << deck;
  EXPECT_EQ(deck.find("hertz"), std::string::npos) << deck;
  EXPECT_EQ(deck.find("LP4"), std::string::npos);

  // One link: both its arms are half arms, on in and on out.
  FilterResult one = r;
  one.circuit.N = 1;
  one.response.table.clear();
  const std::string single = calc::filter::BuildSpiceNetlist(one);
  EXPECT_NE(single.find("CS1 in out "), std::string::npos);
  EXPECT_NE(single.find("LP1 out 0 7.4052210279"), std::string::npos);
  // No table: the sweep is the signal frequency alone.
  EXPECT_NE(single.find(".ac lin 1 1.000000000000000e+07 1.000000000000000e+07\n"), std::string::npos);
}

TEST(TwoPort, SParametersFromYAndBack) {
  using core::Complex;
  // A matched through line of z0: S21 = S12 = 1, no reflection.  As Y it is
  // singular; a series resistor of z0 shows the known values instead:
  // S11 = S22 = 1/3, S21 = S12 = 2/3.
  const long double z0 = 50;
  const long double g = 1 / z0;
  const core::TwoPort series{{g, 0}, {-g, 0}, {-g, 0}, {g, 0}};
  const core::TwoPort s = core::YToS(series, z0);
  EXPECT_NEAR(static_cast<double>(s.p11.real()), 1.0 / 3, 1e-15);
  EXPECT_NEAR(static_cast<double>(s.p21.real()), 2.0 / 3, 1e-15);
  EXPECT_NEAR(static_cast<double>(s.p12.real()), 2.0 / 3, 1e-15);
  EXPECT_NEAR(static_cast<double>(std::abs(s.p11.imag())), 0, 1e-15);
  // An active, non-reciprocal two-port (a transistor's Y) goes there and back.
  const core::TwoPort y{{2.1e-3L, 1.7e-3L}, {-1.2e-6L, -4.5e-5L}, {3.8e-2L, -2.9e-2L}, {1.1e-4L, 6.3e-4L}};
  const core::TwoPort back = core::SToY(core::YToS(y, 75), 75);
  for (auto [a, b] : {std::pair{back.p11, y.p11}, {back.p12, y.p12}, {back.p21, y.p21}, {back.p22, y.p22}})
    EXPECT_LE(static_cast<double>(std::abs(a - b) / std::abs(b)), 1e-15);
}

}  // namespace
