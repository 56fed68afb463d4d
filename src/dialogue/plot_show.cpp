/*
 * Draws the response table on the one shared graphics screen, saves that screen as PCX and PNG,
 * then hands it to the presenter. What the two saves report decides the rest: names that were
 * written go into the caption, which is therefore built after the saves, while failures are held
 * back until the presenter returns and then appear as boxes in text mode.
 */
#include "dialogue/plot_show.h"

#include <algorithm>
#include <limits>

#include "calc/filter/plot.h"
#include "core/cp866.h"
#include "core/messages.h"
#include "picture/pcx.h"
#include "picture/png_picture.h"
#include "platform/graphics/presenter.h"
#include "shell/registration.h"
#include "shell/report.h"
#include "tui/console.h"

namespace dialogue {

namespace {

bool IsSpace(std::uint8_t code) { return code == platform::kSpace; }

// Space typed at the console, without waiting; other keys are dropped.
bool SpaceTyped() {
  // Stops at the first Space, so keys typed after it stay queued for the next reader.
  while (tui::KeyWaiting())
    if (IsSpace(tui::ReadKey().code)) return true;  // an extended key has code 0
  return false;
}

// Row 25 of the text rendering: where the pictures are, and the way on.
std::string Caption(const std::vector<std::string>& saved, const std::string& netlist_name) {
  // With two pictures a and b and a netlist c the row reads "Рисунок: a, b. Схема: c.  <ПРОБЕЛ> -
  // продолжение".
  std::string line =
      saved.empty() ? std::string(core::Tr("Рисунок не записан"_cp)) : std::string(core::Tr("Рисунок: "_cp));
  for (std::size_t i = 0; i < saved.size(); ++i) {
    if (i > 0) line += ", ";
    line += shell::DisplayFileName(saved[i]);
  }
  if (!netlist_name.empty()) line += std::string(core::Tr(". Схема: "_cp)) + shell::DisplayFileName(netlist_name);
  line += core::Tr(".  <ПРОБЕЛ> - продолжение"_cp);
  return line;
}

}  // namespace

picture::GraphicsScreen& GraphicsFrame() {
  // Built on the first call and kept until the program ends, so the reference stays valid and the
  // last plot remains until StartGraphics resets it.
  static picture::GraphicsScreen screen;
  return screen;
}

picture::GraphicsScreen& StartGraphics() {
  picture::GraphicsScreen& g = GraphicsFrame();
  g.Reset();
  return g;
}

void ShowResponsePlot(const std::vector<calc::filter::ResponsePoint>& table, int count,
                      const std::string& results_file_name, const std::string& netlist_name) {
  tui::ClearWindow();
  picture::GraphicsScreen& g = StartGraphics();
  // PlotResponse takes a 16-bit count: clamping turns 40000 into 32767, where a bare cast would
  // give -25536, and a negative count into 0.
  const auto points =
      static_cast<std::int16_t>(std::clamp(count, 0, static_cast<int>(std::numeric_limits<std::int16_t>::max())));
  calc::filter::PlotResponse(g, calc::filter::kPlotX1, calc::filter::kPlotY1, calc::filter::kPlotX2,
                             calc::filter::kPlotY2, points, table, core::ChosenLanguage());

  // The pictures, while the plot is on the graphics screen.
  struct Picture {
    std::string name;
    core::FileFailure failure;
    bool written = false;
  };
  Picture pcx{shell::FileBesideResults(results_file_name, "pcx"), {}, false};
  Picture png{shell::FileBesideResults(results_file_name, "png"), {}, false};
  // Zero from either save means written. Both are tried whatever the other gives, so a failed PCX
  // does not cost the PNG.
  pcx.written = picture::SavePcx(g, pcx.name, 0, 0, static_cast<std::int16_t>(g.MaxX()),
                                 static_cast<std::int16_t>(g.MaxY()), &pcx.failure) == 0;
  png.written = picture::SavePng(g, png.name, &png.failure) == 0;

  std::vector<std::string> saved;
  for (const Picture* p : {&pcx, &png})
    if (p->written) saved.push_back(p->name);

  platform::PresentContext context;
  context.terminal = platform::CurrentRawTerminal();
  context.text_screen = &tui::Screen();
  context.caption = Caption(saved, netlist_name);
  // Set only after a successful save, so the presenter is never pointed at a PNG that was not
  // written.
  if (png.written) context.png_file = png.name;
  context.wait_for_space = [] { tui::WaitForKey(platform::kSpace); };
  context.poll_space = SpaceTyped;
  platform::ShowGraphics(g, context);

  // Back in text mode: what could not be saved, one box a picture.
  for (const Picture* p : {&pcx, &png})
    if (!p->written)
      shell::ShowFileError(p->failure.action, p->name, p->failure.reason,
                           core::Tr("Рисунок в этот файл не записан"_cp));
}

}  // namespace dialogue
