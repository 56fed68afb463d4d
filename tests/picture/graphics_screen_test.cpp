#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <string>
#include <vector>

#include "core/cp866.h"
#include "picture/font8x8.h"
#include "picture/graphics_screen.h"

namespace {

using picture::GraphicsScreen;
using picture::LineStyle;

// Pixels of one colour, as (x, y) pairs.
std::vector<std::pair<int, int>> PixelsOf(const GraphicsScreen& g, int colour) {
  std::vector<std::pair<int, int>> out;
  for (int y = 0; y <= g.MaxY(); ++y)
    for (int x = 0; x <= g.MaxX(); ++x)
      if (g.Pixel(x, y) == colour) out.emplace_back(x, y);
  return out;
}

TEST(GraphicsScreen, StandardPalette) {
  const auto& p = picture::StandardPalette();
  EXPECT_EQ(p[0], (picture::Rgb{0x00, 0x00, 0x00}));
  EXPECT_EQ(p[1], (picture::Rgb{0x00, 0x00, 0xAA}));
  EXPECT_EQ(p[4], (picture::Rgb{0xAA, 0x00, 0x00}));
  EXPECT_EQ(p[6], (picture::Rgb{0xAA, 0xAA, 0x00}));  // not brown
  EXPECT_EQ(p[8], (picture::Rgb{0x55, 0x55, 0x55}));
  EXPECT_EQ(p[14], (picture::Rgb{0xFF, 0xFF, 0x55}));
  EXPECT_EQ(p[15], (picture::Rgb{0xFF, 0xFF, 0xFF}));
}

TEST(GraphicsScreen, StartsBlackWithWhiteSolidThinLines) {
  GraphicsScreen g;
  g.Fill(0, 0, 639, 479, 9);
  g.SetColour(3);
  g.SetLineStyle(LineStyle::kDotted, 3);
  g.Reset();
  EXPECT_EQ(PixelsOf(g, 0).size(), 640u * 480u);
  EXPECT_EQ(g.colour, 15);
  EXPECT_EQ(g.style, LineStyle::kSolid);
  EXPECT_EQ(g.thickness, 1);
  EXPECT_EQ(g.MaxX(), 639);
  EXPECT_EQ(g.MaxY(), 479);
}

TEST(GraphicsScreen, FillTakesCornersInEitherOrderAndClips) {
  GraphicsScreen g;
  g.Fill(12, 7, 10, 5, 4);
  EXPECT_EQ(PixelsOf(g, 4).size(), 9u);
  EXPECT_EQ(g.Pixel(10, 5), 4);
  EXPECT_EQ(g.Pixel(12, 7), 4);
  g.Fill(-100, -100, 2, 1, 5);
  EXPECT_EQ(PixelsOf(g, 5).size(), 6u);
  g.Fill(700, 10, 800, 20, 6);  // wholly off the screen
  EXPECT_TRUE(PixelsOf(g, 6).empty());
}

TEST(GraphicsScreen, SolidAndDottedLines) {
  GraphicsScreen g;
  g.SetColour(15);
  g.Line(10, 20, 19, 20);
  EXPECT_EQ(PixelsOf(g, 15).size(), 10u);

  // Dotted: two on, two off, from the first pixel of each line.
  g.Reset();
  g.SetLineStyle(LineStyle::kDotted, 1);
  g.Line(30, 30, 30, 45);
  std::string column;
  for (int y = 30; y <= 45; ++y) column += g.Pixel(30, y) ? '#' : '.';
  EXPECT_EQ(column, "##..##..##..##..");
  // Drawn backwards, the pattern starts at the other end.
  g.Reset();
  g.SetLineStyle(LineStyle::kDotted, 1);
  g.Line(100, 5, 94, 5);
  std::string row;
  for (int x = 94; x <= 100; ++x) row += g.Pixel(x, 5) ? '#' : '.';
  EXPECT_EQ(row, ".##..##");
}

TEST(GraphicsScreen, DiagonalLineIsContinuousAndEndsAtItsEnds) {
  GraphicsScreen g;
  g.Line(0, 0, 9, 3);
  const auto pixels = PixelsOf(g, 15);
  EXPECT_EQ(pixels.size(), 10u);  // one a column
  EXPECT_EQ(g.Pixel(0, 0), 15);
  EXPECT_EQ(g.Pixel(9, 3), 15);
  for (int x = 0; x <= 9; ++x) {
    int hits = 0;
    for (int y = 0; y <= 3; ++y) hits += g.Pixel(x, y) == 15;
    EXPECT_EQ(hits, 1) << x;
  }
}

TEST(GraphicsScreen, ThickLinesAreThreeLinesSideBySide) {
  GraphicsScreen g;
  g.SetLineStyle(LineStyle::kSolid, 3);
  g.Line(10, 10, 20, 12);  // mostly horizontal: one line above, one below
  EXPECT_EQ(PixelsOf(g, 15).size(), 33u);
  EXPECT_EQ(g.Pixel(10, 9), 15);
  EXPECT_EQ(g.Pixel(10, 11), 15);
  EXPECT_EQ(g.Pixel(9, 10), 0);

  g.Reset();
  g.SetLineStyle(LineStyle::kSolid, 3);
  g.Line(50, 100, 52, 110);  // mostly vertical: one left, one right
  EXPECT_EQ(PixelsOf(g, 15).size(), 33u);
  EXPECT_EQ(g.Pixel(49, 100), 15);
  EXPECT_EQ(g.Pixel(51, 100), 15);
  EXPECT_EQ(g.Pixel(50, 99), 0);

  // A line of length zero still shows, three pixels high.
  g.Reset();
  g.SetLineStyle(LineStyle::kSolid, 3);
  g.Line(200, 200, 200, 200);
  EXPECT_EQ(PixelsOf(g, 15).size(), 3u);
  EXPECT_EQ(g.Pixel(200, 199), 15);
  EXPECT_EQ(g.Pixel(200, 201), 15);

  // Any other width is normal.
  g.Reset();
  g.SetLineStyle(LineStyle::kSolid, 2);
  EXPECT_EQ(g.thickness, 1);
}

TEST(GraphicsScreen, LinesWithFarEndsDrawOnlyWhatIsOnTheScreenQuickly) {
  GraphicsScreen g;
  g.SetLineStyle(LineStyle::kSolid, 3);
  const auto start = std::chrono::steady_clock::now();
  g.Line(INT_MIN, 240, INT_MAX, 240);
  g.Line(320, INT_MIN, 320, INT_MAX);
  g.Line(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::milliseconds(500));
  EXPECT_EQ(g.Pixel(0, 240), 15);
  EXPECT_EQ(g.Pixel(639, 241), 15);
  EXPECT_EQ(g.Pixel(320, 0), 15);
  EXPECT_EQ(g.Pixel(319, 479), 15);
  EXPECT_EQ(g.Pixel(100, 100), 15);  // the diagonal through the origin
  // A far-off line whose part on the screen begins after many steps keeps
  // the dotted pattern of its first pixel.
  g.Reset();
  g.SetLineStyle(LineStyle::kDotted, 1);
  g.Line(-1000, 7, 639, 7);  // step 1000 is x = 0: 1000 % 4 == 0, on
  EXPECT_EQ(g.Pixel(0, 7), 15);
  EXPECT_EQ(g.Pixel(1, 7), 15);
  EXPECT_EQ(g.Pixel(2, 7), 0);
}

TEST(GraphicsScreen, RectangleOutline) {
  GraphicsScreen g;
  g.SetColour(1);
  g.Rectangle(30, 30, 600, 450);
  EXPECT_EQ(g.Pixel(30, 30), 1);
  EXPECT_EQ(g.Pixel(600, 450), 1);
  EXPECT_EQ(g.Pixel(315, 30), 1);
  EXPECT_EQ(g.Pixel(30, 240), 1);
  EXPECT_EQ(g.Pixel(31, 31), 0);
  EXPECT_EQ(PixelsOf(g, 1).size(), 2u * 571u + 2u * 419u);
}

TEST(GraphicsScreen, TextInTheEightByEightCell) {
  GraphicsScreen g;
  g.Fill(0, 0, 639, 479, 1);
  g.SetColour(4);
  const std::string text = "Жy"_cp;
  g.Text(100, 50, text);
  EXPECT_EQ(GraphicsScreen::TextWidth(text), 16);
  EXPECT_EQ(GraphicsScreen::TextWidth("ЧАСТОТНАЯ ХАРАКТЕРИСТИКА ФСС"_cp), 224);
  for (std::size_t k = 0; k < text.size(); ++k) {
    const auto& glyph = picture::kFont8x8[static_cast<unsigned char>(text[k])];
    for (int row = 0; row < 8; ++row)
      for (int bit = 0; bit < 8; ++bit) {
        const bool set = (glyph[row] >> (7 - bit)) & 1;
        // Set pixels in the drawing colour, the others left as they were.
        EXPECT_EQ(g.Pixel(100 + 8 * static_cast<int>(k) + bit, 50 + row), set ? 4 : 1);
      }
  }
  // Text running off the edges is cut, not wrapped.
  g.Reset();
  g.Text(636, 476, "ЖЖ"_cp);
  g.Text(-4, -4, "Ж"_cp);
  for (const auto& [x, y] : PixelsOf(g, 15)) EXPECT_TRUE((x >= 636 && y >= 476) || (x < 4 && y < 4)) << x << "," << y;
  EXPECT_FALSE(PixelsOf(g, 15).empty());
}

TEST(GraphicsScreen, RowAsFourBitPlanes) {
  GraphicsScreen g;
  // Colours 0..15 in the first sixteen pixels of row 3.
  for (int x = 0; x < 16; ++x) g.PutPixel(x, 3, x);
  std::vector<std::uint8_t> planes(4 * 80);
  g.ReadRowPlanes(3, 0, 639, 80, planes.data());
  // Bit p of colour x; the leftmost pixel in bit 7.
  EXPECT_EQ(planes[0], 0x55);       // plane 0 (blue): colours 1, 3, 5, 7
  EXPECT_EQ(planes[1], 0x55);
  EXPECT_EQ(planes[80], 0x33);      // plane 1 (green)
  EXPECT_EQ(planes[81], 0x33);
  EXPECT_EQ(planes[160], 0x0F);     // plane 2 (red)
  EXPECT_EQ(planes[161], 0x0F);
  EXPECT_EQ(planes[240], 0x00);     // plane 3 (intensity): colours 8..15
  EXPECT_EQ(planes[241], 0xFF);
  EXPECT_EQ(planes[2], 0x00);

  // From x = 4 to x = 13: ten pixels in two bytes a plane, the bits beyond x2 empty.
  std::vector<std::uint8_t> narrow(4 * 2, 0xAA);
  g.ReadRowPlanes(3, 4, 13, 2, narrow.data());
  // Colours 4..13: plane 3 holds 8..13 -> bits 0000 1111 11.. ....
  EXPECT_EQ(narrow[6], 0x0F);
  EXPECT_EQ(narrow[7], 0xC0);
  // Plane 0: 5 7 9 11 13 odd -> 0101 0101 01
  EXPECT_EQ(narrow[0], 0x55);
  EXPECT_EQ(narrow[1], 0x40);
}

}  // namespace
