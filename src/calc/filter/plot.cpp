#include "calc/filter/plot.h"

#include <algorithm>
#include <limits>

#include "picture/pcx.h"
#include "picture/png_picture.h"
#include "core/cp866.h"
#include "core/number_format.h"
#include "core/real48.h"
#include "platform/graphics_presenter.h"
#include "shell/report.h"
#include "tui/console.h"

namespace calc::filter {

namespace {

using core::Real;
using core::StoreReal48;
using platform::LineStyle;

// A pixel coordinate from the scale: far-off values stay far off the screen.
int Coordinate(int origin, Real offset) {
  const long long v = static_cast<long long>(origin) + core::RoundHalfEven(offset);
  return static_cast<int>(std::clamp<long long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

bool IsSpace(std::uint8_t code) { return code == platform::kSpace; }

// Space typed at the console, without waiting; other keys are dropped.
bool SpaceTyped() {
  while (tui::KeyWaiting()) {
    const std::uint8_t code = tui::ReadKeyCode();
    if (code == 0) {
      tui::ReadKeyCode();  // the scan code of an extended key
      continue;
    }
    if (IsSpace(code)) return true;
  }
  return false;
}

// Row 25 of the text rendering: where the pictures are, and the way on.
std::string Caption(const std::vector<std::string>& saved, const std::string& netlist_name) {
  std::string line = saved.empty() ? std::string("Рисунок не записан"_cp) : std::string("Рисунок: "_cp);
  for (std::size_t i = 0; i < saved.size(); ++i) {
    if (i > 0) line += ", ";
    line += shell::DisplayFileName(saved[i]);
  }
  if (!netlist_name.empty()) line += std::string(". Схема: "_cp) + shell::DisplayFileName(netlist_name);
  line += ".  <ПРОБЕЛ> - продолжение"_cp;
  return line;
}

}  // namespace

platform::GraphicsScreen& GraphicsFrame() {
  static platform::GraphicsScreen screen;
  return screen;
}

platform::GraphicsScreen& StartGraphics() {
  platform::GraphicsScreen& g = GraphicsFrame();
  g.Reset();
  return g;
}

void PlotResponse(platform::GraphicsScreen& g, std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                  std::int16_t count, std::vector<ResponsePoint> table) {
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
  g.SetLineStyle(LineStyle::kDotted, platform::kNormalWidth);
  g.Text(x1 + 3, y1 - 12, "Se, дБ"_cp);
  g.Text(x2 - 15, y2 + 5, "f, кГц"_cp);

  // 5. Title and prompt in green, centred over the plot area.
  g.SetColour(2);
  const std::string_view title = "ЧАСТОТНАЯ ХАРАКТЕРИСТИКА ФСС"_cp;
  const std::string_view prompt = "Нажмите <ПРОБЕЛ> для продолжения"_cp;
  g.Text(x1 + ((x2 - x1) - platform::GraphicsScreen::TextWidth(title)) / 2, y1 - 12, title);
  g.Text(x1 + ((x2 - x1) - platform::GraphicsScreen::TextWidth(prompt)) / 2, y2 + 17, prompt);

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
  g.SetLineStyle(LineStyle::kSolid, platform::kNormalWidth);
  g.Rectangle(x1, y1, x2, y2);

  // 9. The curve: higher selectivity higher up, Ymax at y1 and Ymin at y2.
  // Without two points and a range on both axes there is no scale to draw on.
  if (points < 2 || Xmax == Xmin || Ymax == Ymin) return;
  g.SetLineStyle(LineStyle::kSolid, platform::kThickWidth);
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

void ShowResponsePlot(const std::vector<ResponsePoint>& table, int count, const std::string& results_file_name,
                      const std::string& netlist_name) {
  tui::ClearWindow();
  platform::GraphicsScreen& g = StartGraphics();
  const auto points = static_cast<std::int16_t>(std::clamp(count, 0, static_cast<int>(std::numeric_limits<std::int16_t>::max())));
  PlotResponse(g, kPlotX1, kPlotY1, kPlotX2, kPlotY2, points, table);

  // The pictures, while the plot is on the graphics screen.
  struct Picture {
    std::string name;
    picture::PictureFailure failure;
    bool written = false;
  };
  Picture pcx{picture::PictureFileName(results_file_name, "pcx"), {}, false};
  Picture png{picture::PictureFileName(results_file_name, "png"), {}, false};
  pcx.written = picture::SavePcx(g, pcx.name, 0, 0, static_cast<std::int16_t>(g.MaxX()), static_cast<std::int16_t>(g.MaxY()),
                        &pcx.failure) == 0;
  png.written = picture::SavePng(g, png.name, &png.failure) == 0;

  std::vector<std::string> saved;
  for (const Picture* p : {&pcx, &png})
    if (p->written) saved.push_back(p->name);

  platform::PresentContext context;
  context.terminal = platform::CurrentRawTerminal();
  context.text_screen = &tui::Screen();
  context.caption = Caption(saved, netlist_name);
  if (png.written) context.png_file = png.name;
  context.wait_for_space = [] { tui::WaitForKey(platform::kSpace); };
  context.poll_space = SpaceTyped;
  platform::ShowGraphics(g, context);

  // Back in text mode: what could not be saved, one box a picture.
  for (const Picture* p : {&pcx, &png})
    if (!p->written)
      shell::ShowFileError(p->failure.action, p->name, p->failure.reason, "Рисунок в этот файл не записан"_cp);
}

}  // namespace calc::filter
