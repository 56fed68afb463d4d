#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "calc/filter/filter_model.h"
#include "calc/filter/plot.h"
#include "core/cp866.h"
#include "dialogue/filter_dialogue.h"
#include "dialogue/plot_show.h"
#include "picture/font8x8.h"
#include "picture/graphics_screen.h"
#include "shell/report.h"
#include "support/session.h"
#include "tui/console.h"

namespace {

using calc::filter::ResponsePoint;
using picture::GraphicsScreen;
using namespace testing_support;

constexpr int x1 = calc::filter::kPlotX1, y1 = calc::filter::kPlotY1;
constexpr int x2 = calc::filter::kPlotX2, y2 = calc::filter::kPlotY2;
const std::vector<int> kGridX = {30, 87, 144, 201, 258, 315, 372, 429, 486, 543};
const std::vector<int> kGridY = {30, 82, 135, 187, 240, 292, 345, 397};

// The plot of the filter with every default, drawn by the whole menu entry:
// the damping form, the filter form, the pager (left with Esc), the plot.
const GraphicsScreen& DefaultPlot() {
  static const GraphicsScreen plot = [] {
    TempDir dir;
    shell::Run().ReportFileName = "Noname.res";
    const SessionResult r = RunWithKeys(Enter(7) + Space() + Enter(8) + Space() + Esc() + Space(),
                                        [] { dialogue::RunFilterCalculation("Noname.res"); });
    EXPECT_TRUE(r.finished);
    return dialogue::GraphicsFrame();
  }();
  return plot;
}

GraphicsScreen Plot(std::vector<ResponsePoint> table, int count) {
  GraphicsScreen& g = dialogue::StartGraphics();
  calc::filter::PlotResponse(g, x1, y1, x2, y2, static_cast<std::int16_t>(count), std::move(table));
  return g;
}
GraphicsScreen Plot(const std::vector<ResponsePoint>& table) { return Plot(table, static_cast<int>(table.size())); }

// True when the text (CP866) stands at (x, y) in colour: in its 8x8 cells the
// glyphs' pixels are in colour and every other pixel is background.
testing::AssertionResult TextAt(const GraphicsScreen& g, int x, int y, std::string_view utf8, int colour,
                                int background = 15) {
  const std::string text = core::Utf8ToCp866(utf8);
  for (std::size_t k = 0; k < text.size(); ++k) {
    const auto& glyph = picture::kFont8x8[static_cast<unsigned char>(text[k])];
    for (int row = 0; row < 8; ++row)
      for (int bit = 0; bit < 8; ++bit) {
        const int px = x + 8 * static_cast<int>(k) + bit, py = y + row;
        const int want = (glyph[row] >> (7 - bit)) & 1 ? colour : background;
        if (g.Pixel(px, py) != want)
          return testing::AssertionFailure() << "\"" << utf8 << "\" at (" << x << ", " << y << "): pixel (" << px
                                             << ", " << py << ") is " << int(g.Pixel(px, py)) << ", not " << want;
      }
  }
  return testing::AssertionSuccess();
}

int WhiteInColumn(const GraphicsScreen& g, int x) {
  int n = 0;
  for (int y = y1 + 1; y < y2; ++y) n += g.Pixel(x, y) == 15;
  return n;
}
int WhiteInRow(const GraphicsScreen& g, int y) {
  int n = 0;
  for (int x = x1 + 1; x < x2; ++x) n += g.Pixel(x, y) == 15;
  return n;
}

bool InPlotArea(int x, int y) { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }

TEST(PlotResponse, DefaultPlotSurroundAndPlotArea) {
  const GraphicsScreen& g = DefaultPlot();
  // Outside the plot area: white, with red numbers and axis names and the
  // green title and prompt.  Inside: blue with white grid and curve.
  std::set<int> outside, inside;
  for (int y = 0; y <= g.MaxY(); ++y)
    for (int x = 0; x <= g.MaxX(); ++x) (InPlotArea(x, y) ? inside : outside).insert(g.Pixel(x, y));
  EXPECT_EQ(outside, (std::set<int>{2, 4, 15}));
  EXPECT_EQ(inside, (std::set<int>{1, 15}));
  EXPECT_EQ(g.Pixel(0, 0), 15);
  EXPECT_EQ(g.Pixel(639, 479), 15);
  EXPECT_EQ(g.Pixel(x1 + 1, y2 - 1), 1);
}

TEST(PlotResponse, DefaultPlotTexts) {
  const GraphicsScreen& g = DefaultPlot();
  EXPECT_TRUE(TextAt(g, 203, 18, "ЧАСТОТНАЯ ХАРАКТЕРИСТИКА ФСС", 2));
  EXPECT_TRUE(TextAt(g, 187, 467, "Нажмите <ПРОБЕЛ> для продолжения", 2));
  EXPECT_TRUE(TextAt(g, 33, 18, "Se, дБ", 4));
  EXPECT_TRUE(TextAt(g, 585, 455, "f, кГц", 4));
  // kHz with no decimals every 210 kHz from 9000; none at x2.
  const char* frequencies[] = {"9000", "9210", "9420", "9630", "9840", "10050", "10260", "10470", "10680", "10890"};
  for (int k = 0; k < 10; ++k) EXPECT_TRUE(TextAt(g, kGridX[k] - 10, y2 + 5, frequencies[k], 4));
  // dB right-aligned in width 2 from Ymax down; none at the bottom edge.
  const char* levels[] = {"15", "13", "11", "10", " 8", " 6", " 4", " 2"};
  for (int k = 0; k < 8; ++k) EXPECT_TRUE(TextAt(g, x1 - 17, kGridY[k] - 2, levels[k], 4));
}

TEST(PlotResponse, DefaultPlotGrid) {
  const GraphicsScreen& g = DefaultPlot();
  // Dotted white lines: about half of each grid column and row; beside them
  // only the curve crosses.  The lines at x1 and y1 lie under the frame.
  for (int X : kGridX) {
    if (X == x1) continue;
    EXPECT_GE(WhiteInColumn(g, X), 200) << X;
    EXPECT_LT(WhiteInColumn(g, X + 2), 40) << X;
  }
  for (int Y : kGridY) {
    if (Y == y1) continue;
    EXPECT_GE(WhiteInRow(g, Y), 280) << Y;
    EXPECT_LT(WhiteInRow(g, Y + 2), 40) << Y;
  }
  // The frame is blue wherever the curve does not touch it.
  EXPECT_EQ(g.Pixel(x1, 300), 1);
  EXPECT_EQ(g.Pixel(x2, 100), 1);
  EXPECT_EQ(g.Pixel(400, y1), 1);
}

TEST(PlotResponse, DefaultCurveReachesTheTopAtTheStartAndTheBottomAtItsLowest) {
  const GraphicsScreen& g = DefaultPlot();
  // 9000 kHz, the largest selectivity (15.32 dB): at (x1, y1); the thick
  // curve falls steeply from there, so the top edge is white only at x1 - 1 ..
  // x1 + 1.
  EXPECT_EQ(g.Pixel(x1, y1), 15);
  EXPECT_EQ(g.Pixel(x1 + 1, y1), 15);
  for (int x = x1 + 2; x <= x2; ++x) EXPECT_EQ(g.Pixel(x, y1), 1) << x;
  // 10100 kHz, the lowest (-0.04 dB): x = 30 + Round(1100 / 2100 * 570) = 329
  // and y2, the thick curve covering y2 - 1 .. y2 + 1 there and no higher.
  EXPECT_EQ(g.Pixel(329, y2), 15);
  EXPECT_EQ(g.Pixel(329, y2 - 1), 15);
  EXPECT_EQ(g.Pixel(329, y2 - 2), 1);
  // And it runs on to x2 (11100 kHz).
  int at_right_edge = 0;
  for (int y = y1 + 1; y < y2; ++y) at_right_edge += g.Pixel(x2, y) == 15;
  EXPECT_GT(at_right_edge, 0);
}

// Frequencies 1, 2 and 3 MHz at one selectivity: no range on the selectivity
// axis, so no curve; the grid stands alone.
std::vector<ResponsePoint> Flat() { return {{1e6L, 5}, {2e6L, 5}, {3e6L, 5}}; }

TEST(PlotResponse, GridLinesAreDottedAtTheirPositions) {
  const GraphicsScreen g = Plot(Flat());
  const std::set<int> columns(kGridX.begin(), kGridX.end()), rows(kGridY.begin(), kGridY.end());
  for (int y = y1 + 1; y < y2; ++y)
    for (int x = x1 + 1; x < x2; ++x) {
      // Each line's pattern starts with two pixels on at y1 (vertical) or x1.
      const bool on_column = columns.contains(x) && (y - y1) % 4 < 2;
      const bool on_row = rows.contains(y) && (x - x1) % 4 < 2;
      ASSERT_EQ(g.Pixel(x, y), on_column || on_row ? 15 : 1) << x << "," << y;
    }
  // Labels: the 200 kHz steps and one level for every row.
  const char* frequencies[] = {"1000", "1200", "1400", "1600", "1800", "2000", "2200", "2400", "2600", "2800"};
  for (int k = 0; k < 10; ++k) EXPECT_TRUE(TextAt(g, kGridX[k] - 10, y2 + 5, frequencies[k], 4));
  for (int k = 0; k < 8; ++k) EXPECT_TRUE(TextAt(g, x1 - 17, kGridY[k] - 2, " 5", 4));
}

TEST(PlotResponse, NoCurveWithoutAScaleAndNoDivisionByZero) {
  const GraphicsScreen no_curve = Plot(Flat());
  struct Case {
    const char* name;
    std::vector<ResponsePoint> table;
    int count;
  };
  const Case cases[] = {
      {"no points", {}, 0},
      {"a negative count", Flat(), -3},
      {"one point", {{9e6L, 15}}, 1},
      {"count 1 of a longer table", {{9e6L, 15}, {1e7L, 0}}, 1},
      {"equal frequencies at both ends", {{9e6L, 15}, {1e7L, 0}, {9e6L, 3}}, 3},
      {"equal selectivities", Flat(), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const GraphicsScreen g = Plot(c.table, c.count);
    // Inside the frame: the grid of the flat plot, nothing else.
    bool same = true;
    for (int y = y1; y <= y2 && same; ++y)
      for (int x = x1; x <= x2 && same; ++x) same = g.Pixel(x, y) == no_curve.Pixel(x, y);
    EXPECT_TRUE(same);
    EXPECT_TRUE(TextAt(g, 203, 18, "ЧАСТОТНАЯ ХАРАКТЕРИСТИКА ФСС", 2));
  }
  // No points at all: every label reads 0.
  const GraphicsScreen empty = Plot({}, 0);
  EXPECT_TRUE(TextAt(empty, kGridX[3] - 10, y2 + 5, "0", 4));
  EXPECT_TRUE(TextAt(empty, x1 - 17, kGridY[0] - 2, " 0", 4));
}

TEST(PlotResponse, CountBeyondTheTableTakesTheTable) {
  const std::vector<ResponsePoint> table = {{1e6L, 10}, {2e6L, 0}};
  const GraphicsScreen all = Plot(table, 2);
  const GraphicsScreen beyond = Plot(table, 50);
  EXPECT_EQ(all.pixels, beyond.pixels);
  EXPECT_EQ(all.Pixel(x2, y2), 15);  // the last point: x2 at the lowest level
}

TEST(PlotResponse, AllNegativeSelectivitiesHangFromZeroDecibels) {
  // Ymax stays at 1e-38, so the top edge stands for 0 dB.
  const GraphicsScreen g = Plot({{1e6L, -3}, {2e6L, -20}, {3e6L, -10}});
  EXPECT_TRUE(TextAt(g, x1 - 17, kGridY[0] - 2, " 0", 4));
  EXPECT_TRUE(TextAt(g, x1 - 17, kGridY[1] - 2, "-3", 4));  // 0 - 20/8 = -2.5, half up in magnitude
  // -3 dB at x1: 30 + Round(3 * 420 / 20) = 93.
  EXPECT_EQ(g.Pixel(x1, 93), 15);
  EXPECT_EQ(g.Pixel(x1, 92), 15);
  EXPECT_EQ(g.Pixel(x1, 60), 1);
}

TEST(PlotResponse, ScaleFarBeyondTheScreenIsDrawnQuickly) {
  // Frequencies a hair apart put the other points far off the screen.
  const auto start = std::chrono::steady_clock::now();
  const GraphicsScreen g = Plot({{1e7L, 0}, {1e7L + 1e-3L, 30}, {2e7L, 10}});
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(g.Pixel(x1, y2), 15);  // the first point, at the lowest level
}

}  // namespace
