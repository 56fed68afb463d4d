#include "calc/filter/plot.h"

#include <algorithm>
#include <limits>

#include "core/cp866.h"
#include "core/messages.h"
#include "core/number_format.h"
#include "core/real48.h"

namespace calc::filter {

namespace {

using core::Real;
using core::StoreReal48;
using picture::LineStyle;

// A pixel coordinate from the scale: far-off values stay far off the screen.
int Coordinate(int origin, Real offset) {
  const long long v = static_cast<long long>(origin) + core::RoundHalfEven(offset);
  return static_cast<int>(std::clamp<long long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

void PlotResponse(picture::GraphicsScreen& g, std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                  std::int16_t count, std::vector<ResponsePoint> table, core::Language language) {
  const auto text = [language](std::string_view russian) { return core::InLanguage(russian, language); };
  const std::size_t points = std::min<std::size_t>(count > 0 ? static_cast<std::size_t>(count) : 0, table.size());

  // 1. The scale.
  Real Xmin = 0, Xmax = 0;
  Real Ymax = StoreReal48(1e-38L), Ymin = StoreReal48(1e38L);
  if (points > 0) {
    Xmin = StoreReal48(table[0].frequency);
    Xmax = StoreReal48(table[points - 1].frequency);
  }
  for (std::size_t i = 0; i < points; ++i) {
    if (table[i].selectivity > Ymax) Ymax = StoreReal48(table[i].selectivity);
    if (table[i].selectivity < Ymin) Ymin = StoreReal48(table[i].selectivity);
  }
  if (points == 0) Ymin = Ymax;  // no points, no range: the labels read 0

  // 2, 3. White screen, blue plot area.
  g.Fill(0, 0, g.MaxX(), g.MaxY(), 15);
  g.Fill(x1, y1, x2, y2, 1);

  // 4. Axis names in red.
  g.SetColour(4);
  g.SetLineStyle(LineStyle::kDotted, picture::kNormalWidth);
  g.Text(x1 + 3, y1 - 12, text("Se, дБ"_cp));
  g.Text(x2 - 15, y2 + 5, text("f, кГц"_cp));

  // 5. Title and prompt in green, centred over the plot area.
  g.SetColour(2);
  const std::string_view title = text("ЧАСТОТНАЯ ХАРАКТЕРИСТИКА ФСС"_cp);
  const std::string_view prompt = text("Нажмите <ПРОБЕЛ> для продолжения"_cp);
  g.Text(x1 + ((x2 - x1) - picture::GraphicsScreen::TextWidth(title)) / 2, y1 - 12, title);
  g.Text(x1 + ((x2 - x1) - picture::GraphicsScreen::TextWidth(prompt)) / 2, y2 + 17, prompt);

  // 6. Vertical grid and the frequency labels, kHz.
  const Real dX = StoreReal48((Xmax - Xmin) / 10);
  for (int k = 0; k <= 9; ++k) {
    const int X = x1 + ((x2 - x1) * k) / 10;
    g.SetColour(15);
    g.Line(X, y1, X, y2);
    g.SetColour(4);
    g.Text(X - 10, y2 + 5, core::FormatReal((Xmin + k * dX) / 1000, 0, 0));
  }

  // 7. Horizontal grid and the selectivity labels, dB.
  const Real dY = StoreReal48((Ymax - Ymin) / 8);
  for (int k = 0; k <= 7; ++k) {
    const int Y = y1 + ((y2 - y1) * k) / 8;
    g.SetColour(15);
    g.Line(x1, Y, x2, Y);
    g.SetColour(4);
    g.Text(x1 - 17, Y - 2, core::FormatReal(Ymax - k * dY, 2, 0));
  }

  // 8. The frame.
  g.SetColour(1);
  g.SetLineStyle(LineStyle::kSolid, picture::kNormalWidth);
  g.Rectangle(x1, y1, x2, y2);

  // 9. The curve: higher selectivity higher up, Ymax at y1 and Ymin at y2.
  // Without two points and a range on both axes there is no scale to draw on.
  if (points < 2 || Xmax == Xmin || Ymax == Ymin) return;
  g.SetLineStyle(LineStyle::kSolid, picture::kThickWidth);
  g.SetColour(15);
  const Real width = x2 - x1, height = y2 - y1;
  int previous_x = x1;
  int previous_y = Coordinate(y1, (Ymax - table[0].selectivity) * height / (Ymax - Ymin));
  for (std::size_t i = 0; i < points; ++i) {
    const int Xi = Coordinate(x1, (table[i].frequency - Xmin) * width / (Xmax - Xmin));
    const int Yi = Coordinate(y1, (Ymax - table[i].selectivity) * height / (Ymax - Ymin));
    g.Line(previous_x, previous_y, Xi, Yi);
    previous_x = Xi;
    previous_y = Yi;
  }
}

}  // namespace calc::filter
