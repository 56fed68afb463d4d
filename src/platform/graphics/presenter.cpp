#include "platform/graphics/presenter.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <regex>
#include <utility>

#include "core/cp866.h"
#include "platform/graphics/text.h"

namespace platform {

namespace {

RawTerminal* g_raw_terminal = nullptr;

// The terminal's answers, asked once a run (per terminal).
RawTerminal* g_asked_terminal = nullptr;
TerminalAbilities g_abilities;

// The terminal whose text screen was stopped for the query and not drawn
// again yet.
RawTerminal* g_redraw_due = nullptr;

// The edition's presenters (SetPresenters).
Presenters g_presenters;

// Replies come within a few milliseconds from a local terminal; one that
// answers nothing costs no more than this, once.
constexpr int kQueryTimeoutMs = 200;

void RedrawAfterQuery() {
  if (g_redraw_due == nullptr) return;
  RawTerminal* terminal = g_redraw_due;
  g_redraw_due = nullptr;
  terminal->ResumeDrawing();
}

constexpr PresenterKind kUsualOrder[] = {PresenterKind::kKitty, PresenterKind::kSixel, PresenterKind::kSdl,
                                         PresenterKind::kText};

std::string Environment(const PresentContext& context, const char* name) {
  if (context.environment) return context.environment(name);
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

std::optional<PresenterKind> Forced(const PresentContext& context) {
  const std::string value = Environment(context, "TAVIK_GRAPHICS");
  for (PresenterKind kind : kUsualOrder)
    if (value == PresenterName(kind)) return kind;
  return std::nullopt;
}

const TerminalAbilities& AskTerminal(RawTerminal& terminal) {
  if (g_asked_terminal == &terminal && g_abilities.asked) return g_abilities;
  g_asked_terminal = &terminal;
  g_abilities = TerminalAbilities{};
  std::string replies;
  if (terminal.WriteRaw(TerminalQuery())) replies = terminal.ReadRaw(kQueryTimeoutMs, TerminalRepliesComplete);
  // A terminal that does not know one of the questions may have shown it as
  // text: the text screen is drawn again in full -- by the picture's own
  // clearing and redrawing after it, or, when no picture is shown in the
  // terminal, before the next presenter (RedrawAfterQuery).
  terminal.SuspendDrawing();
  g_redraw_due = &terminal;
  g_abilities = ParseTerminalReplies(replies);
  g_abilities.asked = true;
  return g_abilities;
}

// The terminal's size, with the pixel size from the query's reply where the
// system does not know it.
TerminalGeometry GeometryOf(RawTerminal& terminal, const TerminalAbilities& abilities) {
  TerminalGeometry g = terminal.Geometry();
  if ((g.pixel_width <= 0 || g.pixel_height <= 0) && abilities.pixel_width > 0 && abilities.pixel_height > 0) {
    g.pixel_width = abilities.pixel_width;
    g.pixel_height = abilities.pixel_height;
  }
  if (g.columns <= 0 || g.rows <= 0) {
    g.columns = kScreenColumns;
    g.rows = kScreenRows;
  }
  return g;
}

}  // namespace

void SetPresenters(Presenters presenters) { g_presenters = std::move(presenters); }

void SetRawTerminal(RawTerminal* terminal) {
  g_raw_terminal = terminal;
  if (g_redraw_due != terminal) g_redraw_due = nullptr;
  if (terminal == nullptr || terminal != g_asked_terminal) {
    g_asked_terminal = nullptr;
    g_abilities = TerminalAbilities{};
  }
}

RawTerminal* CurrentRawTerminal() { return g_raw_terminal; }

std::string_view PresenterName(PresenterKind kind) {
  switch (kind) {
    case PresenterKind::kKitty: return "kitty";
    case PresenterKind::kSixel: return "sixel";
    case PresenterKind::kSdl: return "sdl";
    case PresenterKind::kText: return "text";
    case PresenterKind::kCanvas: return "canvas";
  }
  return "text";
}

std::vector<PresenterKind> PresenterOrder(const PresentContext& context) {
  if (context.terminal == nullptr) return {PresenterKind::kText};
  std::vector<PresenterKind> order;
  if (auto forced = Forced(context)) order.push_back(*forced);
  for (PresenterKind kind : kUsualOrder)
    if (std::find(order.begin(), order.end(), kind) == order.end()) order.push_back(kind);
  return order;
}

PictureArea PictureCells(const TerminalGeometry& geometry) {
  const int columns = std::max(1, geometry.columns), rows = std::max(1, geometry.rows);
  int cell_width = 10, cell_height = 20;
  if (geometry.pixel_width >= columns && geometry.pixel_height >= rows) {
    cell_width = geometry.pixel_width / columns;
    cell_height = geometry.pixel_height / rows;
  }
  const int usable_rows = std::max(1, rows - 1);
  const long long area_width = static_cast<long long>(columns) * cell_width;
  const long long area_height = static_cast<long long>(usable_rows) * cell_height;
  PictureArea a;
  if (area_width * 3 > area_height * 4) {
    a.pixel_height = static_cast<int>(area_height);
    a.pixel_width = static_cast<int>(area_height * 4 / 3);
  } else {
    a.pixel_width = static_cast<int>(area_width);
    a.pixel_height = static_cast<int>(area_width * 3 / 4);
  }
  a.pixel_width = std::max(1, a.pixel_width);
  a.pixel_height = std::max(1, a.pixel_height);
  a.columns = std::clamp((a.pixel_width + cell_width - 1) / cell_width, 1, columns);
  a.rows = std::clamp((a.pixel_height + cell_height - 1) / cell_height, 1, usable_rows);
  return a;
}

std::string_view TerminalQuery() {
  // The kitty graphics query (a one-pixel image that is not kept), the text
  // area's size in pixels, then the primary device attributes, which every
  // terminal answers, and answers last.
  return "\033_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\033\\"
         "\033[14t"
         "\033[c";
}

bool TerminalRepliesComplete(std::string_view replies) {
  static const std::regex kDeviceAttributes("\033\\[\\?[0-9;]*c");
  return std::regex_search(replies.begin(), replies.end(), kDeviceAttributes);
}

TerminalAbilities ParseTerminalReplies(std::string_view replies) {
  TerminalAbilities a;
  const std::string text(replies);
  static const std::regex kKitty("\033_Gi=31;OK\033\\\\");
  a.kitty = std::regex_search(text, kKitty);
  static const std::regex kPixels("\033\\[4;([0-9]+);([0-9]+)t");
  std::smatch m;
  if (std::regex_search(text, m, kPixels)) {
    a.pixel_height = std::atoi(m[1].str().c_str());
    a.pixel_width = std::atoi(m[2].str().c_str());
  }
  static const std::regex kDeviceAttributes("\033\\[\\?([0-9;]*)c");
  if (std::regex_search(text, m, kDeviceAttributes)) {
    const std::string params = m[1].str();
    std::size_t start = 0;
    while (start <= params.size()) {
      std::size_t end = params.find(';', start);
      if (end == std::string::npos) end = params.size();
      if (params.substr(start, end - start) == "4") a.sixel = true;
      start = end + 1;
    }
  }
  return a;
}

bool ShowThroughTerminal(PresentContext& context, std::string_view picture, std::string_view after) {
  RawTerminal& terminal = *context.terminal;
  const TerminalGeometry geometry = terminal.Geometry();
  std::string bytes = "\033[?25l\033[H\033[2J";  // cursor hidden, screen cleared
  bytes += picture;
  if (!context.caption.empty()) {
    bytes += "\033[" + std::to_string(std::max(1, geometry.rows)) + ";1H";
    const std::size_t width = static_cast<std::size_t>(std::max(1, geometry.columns) - 1);
    for (std::size_t k = 0; k < context.caption.size() && k < width; ++k)
      core::AppendUtf8(bytes, core::Cp866Glyph(static_cast<std::uint8_t>(context.caption[k])));
  }
  if (g_redraw_due == &terminal)
    g_redraw_due = nullptr;  // stopped already; drawn again in full below
  else
    terminal.SuspendDrawing();
  const bool shown = terminal.WriteRaw(bytes);
  struct Restore {
    RawTerminal& terminal;
    std::string_view after;
    ~Restore() {
      terminal.WriteRaw(after);
      terminal.ResumeDrawing();
    }
  } restore{terminal, after};
  if (shown) context.wait_for_space();
  return shown;
}

PresenterKind ShowGraphics(const picture::GraphicsScreen& screen, PresentContext& context) {
  // In the page: on its canvas first.
  if (g_presenters.canvas && g_presenters.canvas(screen, context)) return PresenterKind::kCanvas;
  const std::optional<PresenterKind> forced = Forced(context);
  for (PresenterKind kind : PresenterOrder(context)) {
    const bool is_forced = forced && *forced == kind;
    switch (kind) {
      case PresenterKind::kKitty:
      case PresenterKind::kSixel: {
        const auto& show = kind == PresenterKind::kKitty ? g_presenters.kitty : g_presenters.sixel;
        if (context.terminal == nullptr || !show) break;
        const TerminalAbilities& abilities = AskTerminal(*context.terminal);
        const bool able = kind == PresenterKind::kKitty ? abilities.kitty : abilities.sixel;
        if (!able && !is_forced) break;
        if (show(screen, context, PictureCells(GeometryOf(*context.terminal, abilities)))) return kind;
        break;
      }
      case PresenterKind::kSdl: {
        if (!g_presenters.window) break;
        const bool display = !Environment(context, "DISPLAY").empty() ||
                             !Environment(context, "WAYLAND_DISPLAY").empty();
        if (!display && !is_forced) break;
        RedrawAfterQuery();  // the terminal stays in sight beside the window
        const bool any_driver = is_forced && !Environment(context, "SDL_VIDEODRIVER").empty();
        if (g_presenters.window(screen, context, any_driver)) return kind;
        break;
      }
      case PresenterKind::kText:
        // Through the terminal the picture clears the screen and draws it
        // again afterwards: drawing it first as well would be for nothing.
        if (context.terminal == nullptr) RedrawAfterQuery();
        if (ShowAsText(screen, context)) return kind;
        break;
      case PresenterKind::kCanvas: break;  // tried first
    }
  }
  RedrawAfterQuery();
  // No text screen at all: nobody can see the picture; still wait for Space.
  if (context.wait_for_space) context.wait_for_space();
  return PresenterKind::kText;
}

}  // namespace platform
