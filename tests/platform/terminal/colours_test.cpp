#include "platform/terminal/colours.h"

#include <gtest/gtest.h>

namespace {

using platform::CellLook;
using platform::LookOf;

TEST(TerminalColours, DosOrderBecomesAnsiOrderKeepingBright) {
  // black blue green cyan red magenta brown grey, then the bright ones
  const int kAnsi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int dos = 0; dos < 16; ++dos) EXPECT_EQ(platform::DosToAnsi(dos), kAnsi[dos]) << dos;
}

TEST(TerminalColours, CgaColoursGoToTheNearestOfTheCubeOrTheGreyRamp) {
  // Never 0-15 (themed by the terminal); light grey and dark grey are nearer
  // the grey ramp than the cube, white and black are exact in the cube.
  const int k256[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};
  for (int cga = 0; cga < 16; ++cga) EXPECT_EQ(platform::CgaTo256(cga), k256[cga]) << cga;
  EXPECT_EQ(platform::CgaRgb(6), 0xAA5500u);  // brown, not dark yellow
  EXPECT_EQ(platform::Nearest256(0x080808), 232);
  EXPECT_EQ(platform::Nearest256(0x5F87AF), 16 + 36 * 1 + 6 * 2 + 3);
}

TEST(TerminalColours, EachKindOfTerminalShowsTheAttributeItsWay) {
  struct Case {
    platform::Attribute attribute;
    int colours;
    CellLook look;
  };
  const Case kCases[] = {
      {0x1F, 256, {231, 19, false, false, false}},  // white on blue
      {0x1F, 16, {15, 4, false, false, false}},
      {0x1F, 8, {7, 4, true, false, false}},  // bright as bold
      {0x4E, 8, {3, 1, true, false, false}},  // yellow on red
      {0x70, 0, {-1, -1, false, false, true}},  // a light grey ground is reverse video
      {0x0F, 0, {-1, -1, true, false, false}},
      {0x17, 0, {-1, -1, false, false, false}},
      {0x9E, 16, {11, 4, false, true, false}},  // the blink bit
      {0xF0, 256, {16, 248, false, true, false}},  // background bit 3 is the blink bit, not bright
  };
  for (const Case& c : kCases)
    EXPECT_EQ(LookOf(c.attribute, c.colours), c.look) << int(c.attribute) << " in " << c.colours;
}

}  // namespace
