/*
 * Feeds Touchstone text to ParseTouchstone and checks the resulting network, or the message of the
 * TouchstoneError it throws. Frequencies come out in hertz and the data as S-parameters, whatever
 * units and format the option line chose; InterpolateS and InterpolateNoise then read between the
 * points. One test sends the output of the batch writer through the parser and back to Y, tying
 * the two sides together. Another goes through ReadTouchstoneFile to check what kinds of path are
 * refused.
 */
#include "core/touchstone_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "batch/touchstone.h"
#include "core/two_port.h"

namespace {

using core::ParseTouchstone;
using core::TouchstoneError;
using core::TouchstoneNetwork;

// Turns the outcome into text so that one table can check every fault. Input that parses yields
// "(accepted)", which matches no expected message and so fails the case.
std::string ErrorOf(const std::string& text) {
  try {
    ParseTouchstone(text);
  } catch (const TouchstoneError& e) {
    return e.what();
  }
  return "(accepted)";
}

// Each fault is told with its line and never quotes the file's own text.
TEST(TouchstoneFile, FaultsNameTheLine) {
  // A valid line: the frequency and four pairs, nine numbers in all. Used twice it gives equal
  // frequencies, and after a line at 2 it gives falling ones.
  const std::string line = "1 0.5 0 2 0 0.1 0 0.4 0\n";
  const struct {
    const char* name;
    std::string text;
    std::string message;
  } cases[] = {
      {"one-port", "# MHZ S RI R 50\n1 0.5 0\n", "line 2: a two-port data line has 9 numbers"},
      {"junk", "# MHZ S RI R 50\n" + line + "secret words here\n", "line 3: item 1 is not a number"},
      {"not monotonic", "# MHZ S RI R 50\n! c\n2 0.5 0 2 0 0.1 0 0.4 0\n" + line, "line 4: the frequencies"},
      {"equal frequencies", "# MHZ S RI R 50\n" + line + line, "line 3: the frequencies"},
      {"hybrid", "# MHZ H RI R 50\n" + line, "line 1: hybrid"},
      {"bad option", "# MHZ S XY R 50\n" + line, "line 1: the option line"},
      {"bad reference", "# MHZ S RI R -5\n" + line, "line 1: the reference resistance"},
      {"option after data", line + "# MHZ S RI R 50\n", "line 2: the option line must come before"},
      {"version 2", "[Version] 2.0\n" + line, "line 1: a Touchstone 2 keyword"},
      {"NUL byte", "# MHZ S RI R 50\n" + line + std::string("1\0", 2), "line 3: a NUL byte"},
      {"short noise line", "# MHZ S RI R 50\n" + line + "1 0.5 0.3 10 0.2\n1.5 0.6 0.3\n", "line 4: a noise line"},
      {"noise not monotonic", "# MHZ S RI R 50\n" + line + "1 0.5 0.3 10 0.2\n1 0.5 0.3 10 0.2\n",
       "line 4: the noise data's frequencies"},
      {"noise |Γopt| = 1", "# MHZ S RI R 50\n" + line + "1 0.5 1 10 0.2\n", "line 3: |Γopt|"},
      {"no data", "! only a comment\n# MHZ S RI R 50\n", "no data lines"},
      {"infinite", "# MHZ S RI R 50\n1 inf 0 2 0 0.1 0 0.4 0\n", "line 2: item 2 is not a number"},
  };
  for (const auto& c : cases) {
    const std::string message = ErrorOf(c.text);
    // Searching backwards from position 0 makes this a prefix test, so the wording after the
    // expected start is free to change.
    EXPECT_EQ(message.rfind(c.message, 0), 0u) << c.name << ": " << message;
    EXPECT_EQ(message.find("secret"), std::string::npos) << c.name;
  }
}

// Units, formats, comments, the default option line, the 21-before-12 order
// of a two-port line and the noise block.
TEST(TouchstoneFile, ReadsFormatsUnitsAndNoise) {
  // Mixes lower case, commas, a trailing comment, a blank line and both line ends on purpose. The
  // nine-number lines are network data; the five-number lines after them are noise, in the same
  // kHz unit.
  const TouchstoneNetwork ma = ParseTouchstone(
      "! comment\n#  khz s ma r 75 ! trailing\n\n1000 0.5 90 2 180 0.1 -90 0.4 0\r\n2000,0.5,90,2,180,0.1,-90,0.4,0\n"
      "1500 1.2 0.25 45 0.3\n2000 1.5 0.2 60 0.25\n");
  ASSERT_EQ(ma.hz.size(), 2u);
  EXPECT_EQ(ma.hz[0], 1e6L);
  EXPECT_EQ(ma.reference, 75);
  // 0.5 at 90 degrees is 0.5j, which shows that angles are read as degrees.
  EXPECT_NEAR(static_cast<double>(ma.s[0].p11.imag()), 0.5, 1e-15);
  EXPECT_NEAR(static_cast<double>(ma.s[0].p21.real()), -2, 1e-15);  // the second pair is S21
  EXPECT_NEAR(static_cast<double>(ma.s[0].p12.imag()), -0.1, 1e-15);
  ASSERT_EQ(ma.noise.size(), 2u);
  EXPECT_EQ(ma.noise[0].hz, 1.5e6L);
  EXPECT_NEAR(static_cast<double>(std::abs(ma.noise[1].gamma_opt)), 0.2, 1e-15);
  EXPECT_NEAR(static_cast<double>(std::arg(ma.noise[1].gamma_opt)), M_PI / 3, 1e-15);
  // Noise between its points: the factor, not the dB, is linear.
  const auto n = core::InterpolateNoise(ma, 1.75e6L);
  ASSERT_TRUE(n);
  EXPECT_NEAR(static_cast<double>(n->f_min), (std::pow(10, 0.12) + std::pow(10, 0.15)) / 2, 1e-15);
  // Outside the measured span, here 1.5 to 2 MHz, there is no value: nothing is extrapolated.
  EXPECT_FALSE(core::InterpolateNoise(ma, 1.4e6L));
  EXPECT_FALSE(core::InterpolateNoise(ma, 2.1e6L));

  // No option line: GHz, S, MA, 50 Ω.  DB: 20·log10 of the magnitude.
  const TouchstoneNetwork plain = ParseTouchstone("1 0.5 0 2 0 0.1 0 0.4 0\n");
  EXPECT_EQ(plain.hz[0], 1e9L);
  EXPECT_EQ(plain.reference, 50);
  const TouchstoneNetwork db = ParseTouchstone("# HZ S DB\n5 -6.0206 0 20 0 -20 0 0 0\n");
  // -6.0206 dB is itself a rounded figure for one half, hence the looser tolerance than for 20 dB,
  // which is exactly 10.
  EXPECT_NEAR(static_cast<double>(db.s[0].p11.real()), 0.5, 1e-6);
  EXPECT_NEAR(static_cast<double>(db.s[0].p21.real()), 10, 1e-12);
  EXPECT_TRUE(db.noise.empty());
  // A network of a single point has a value at that very frequency and nowhere else nearby.
  EXPECT_FALSE(core::InterpolateS(db, 4));
  EXPECT_TRUE(core::InterpolateS(db, 5));
}

// The program's own Y sweep file (Y in siemens, R 1) read back as a
// transistor gives the Y it was written from, and S between two points is the
// straight line between them.
TEST(TouchstoneFile, ReadsTheProgramsOwnYSweepBack) {
  // Real and imaginary parts alternate in the order 11, 21, 12, as the checks below show; b has
  // 0.0022 as the imaginary part of y11 and 0.045 as the real part of y21.
  const calc::YParameters a{0.004L, 0.0012L, 0.05L, -0.02L, -0.0001L, -0.0003L, 0.0002L, 0.0009L};
  const calc::YParameters b{0.005L, 0.0022L, 0.045L, -0.03L, -0.0001L, -0.0006L, 0.0003L, 0.0015L};
  std::string text;
  for (const std::string& line : batch::TouchstoneHeader("bipolar")) text += line + "\n";
  text += batch::TouchstoneLine({10, a}) + "\n" + batch::TouchstoneLine({20, b}) + "\n";
  const TouchstoneNetwork n = ParseTouchstone(text);
  EXPECT_EQ(n.parameter, 'Y');
  // The parser has converted the Y data to S, so going back must use the network's own reference;
  // another resistance would give a different Y.
  const core::TwoPort y = core::SToY(*core::InterpolateS(n, 20e6L), n.reference);
  EXPECT_NEAR(static_cast<double>(y.p11.imag()), 0.0022, 1e-16);
  EXPECT_NEAR(static_cast<double>(y.p21.real()), 0.045, 1e-16);
  EXPECT_NEAR(static_cast<double>(y.p12.imag()), -0.0006, 1e-16);
  // 12.5 MHz is a quarter of the way from 10 to 20, so the weights are 0.75 and 0.25. The
  // comparison is made in S because the conversion to Y is not linear: a straight line in one is
  // not straight in the other.
  const core::TwoPort mid = *core::InterpolateS(n, 12.5e6L);
  const core::TwoPort lo = *core::InterpolateS(n, 10e6L), hi = *core::InterpolateS(n, 20e6L);
  EXPECT_NEAR(static_cast<double>(std::abs(mid.p21 - (lo.p21 * 0.75L + hi.p21 * 0.25L))), 0, 1e-16);
}

// Only a regular file is read; a FIFO is refused without waiting for a writer.
TEST(TouchstoneFile, RefusesWhatIsNotARegularFile) {
  // mkdtemp overwrites the X characters in place, so this has to be a writable array.
  char folder[] = "/tmp/tavik-touchstone-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::string fifo = std::string(folder) + "/pipe.s2p";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string path;
    const char* message;
  } cases[] = {{fifo, "is not a regular file"},
               {folder, "is a folder"},
               {std::string(folder) + "/none.s2p", "cannot be opened"}};
  for (const auto& c : cases) {
    try {
      core::ReadTouchstoneFile(c.path);
      // Reached only when the read did not throw; without it an accepted path would pass
      // unnoticed.
      ADD_FAILURE() << c.path << " was read";
    } catch (const TouchstoneError& e) {
      // The expected words may stand anywhere in the message, unlike the prefix match used for
      // parse faults.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  ::unlink(fifo.c_str());
  ::rmdir(folder);
}

}  // namespace
