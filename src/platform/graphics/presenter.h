// Showing the graphics screen to the user.
//
// Presenters, tried in this order until one shows the picture:
//   kitty  -- pixels in the terminal, where it answers the kitty graphics query;
//   sixel  -- pixels in the terminal, where its device attributes include 4;
//   sdl    -- a 640x480 window, where a graphical display is available;
//   text   -- braille dots in the picture's colours with its texts as
//             characters, in the terminal (or on a headless text screen),
//             with a line saying where the picture file is.
// In the web edition the page's canvas (canvas) comes first, then text.
// TAVIK_GRAPHICS=kitty|sixel|sdl|text puts that one first; a presenter that
// fails hands over to the next, and the text rendering always works.  Space,
// from whichever place has the keyboard, ends the picture.
// Which presenters besides the text rendering there are is the edition's
// choice: it hands them in once at start-up (SetPresenters).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "picture/graphics_screen.h"
#include "platform/graphics/presenter_port.h"
#include "platform/screen_buffer.h"

namespace platform {

// The terminal of the running program, set by the terminal device while it
// owns the terminal; nullptr otherwise.
void SetRawTerminal(RawTerminal* terminal);
RawTerminal* CurrentRawTerminal();

enum class PresenterKind { kKitty, kSixel, kSdl, kText, kCanvas };

std::string_view PresenterName(PresenterKind kind);

// What a presenter works with besides the picture.
struct PresentContext {
  RawTerminal* terminal = nullptr;      // nullptr: no terminal (tests)
  ScreenBuffer* text_screen = nullptr;  // the text screen, for the text rendering
  std::string caption;                  // CP866: where the picture files are
  // The picture as the PNG file already written, or empty: where the
  // terminal takes PNG (kitty), the file is sent as it is, the fewest bytes.
  std::string png_file;
  // Keys of the console: wait_for_space presents the text screen and blocks
  // until Space; poll_space never blocks and tells whether Space was typed
  // (other keys are dropped).
  std::function<void()> wait_for_space;
  std::function<bool()> poll_space;
  // The environment, so that tests can set it: TAVIK_GRAPHICS, DISPLAY,
  // WAYLAND_DISPLAY, SDL_VIDEODRIVER.  Empty or missing: not set.
  std::function<std::string(const char*)> environment;
};

// Where a picture goes in the terminal: the largest area of whole cells
// within columns x (rows - 1) that keeps the picture's 4:3 shape (the last row
// stays free, so that nothing scrolls), and the picture's size in pixels
// within it.  Cells of unknown size are taken as 10x20 pixels.
struct PictureArea {
  int columns = 0, rows = 0;
  int pixel_width = 0, pixel_height = 0;
};
PictureArea PictureCells(const TerminalGeometry& geometry);

// The presenters of the edition besides the text rendering, which every
// edition has; one left empty is not there.  The terminal edition has the
// pixel presenters of a terminal and the window, the web edition the page's
// canvas.
struct Presenters {
  // Pixels in the terminal, in the area given (kitty, sixel).
  std::function<bool(const picture::GraphicsScreen&, PresentContext&, const PictureArea&)> kitty, sixel;
  // A 640x480 window; any_driver: tried on whatever video driver there is
  // (forced), not only where a display is known.
  std::function<bool(const picture::GraphicsScreen&, PresentContext&, bool any_driver)> window;
  // The page's canvas: tried first, terminal or not.
  std::function<bool(const picture::GraphicsScreen&, PresentContext&)> canvas;
};
// Replaces the presenters; until it is called there is only the text rendering.
void SetPresenters(Presenters presenters);

// The order to try: the forced one first (TAVIK_GRAPHICS; an unknown value
// is ignored), then the others in the usual order.  Without a terminal only
// the text rendering is tried, so that tests never open windows.
std::vector<PresenterKind> PresenterOrder(const PresentContext& context);

// Shows the picture with the first presenter that works -- the canvas first,
// then those of PresenterOrder, each where the edition has it -- and returns
// when Space ended it; the text screen is then as it was before (the caller's
// buffer restored, the terminal redrawn).  Returns the presenter that showed
// it.
PresenterKind ShowGraphics(const picture::GraphicsScreen& screen, PresentContext& context);

// The common part of the pixel presenters: stops the text screen's drawing
// (if the terminal query has not stopped it already), clears the terminal, writes the picture's bytes at the top-left cell and the
// caption on the last row, waits for Space, writes after (the picture's
// removal) and redraws the text screen in full.  False when writing the
// picture failed; the text screen is redrawn then too.
bool ShowThroughTerminal(PresentContext& context, std::string_view picture, std::string_view after);

// What the terminal answered to the one query made per run (kitty graphics
// query, window size in pixels, primary device attributes).
struct TerminalAbilities {
  bool asked = false;
  bool kitty = false;
  bool sixel = false;
  int pixel_width = 0, pixel_height = 0;  // from the reply, 0 when none
};
// Parses the replies; exposed for tests.
TerminalAbilities ParseTerminalReplies(std::string_view replies);
// The query bytes, and whether replies already hold the final answer (the
// device attributes come last).
std::string_view TerminalQuery();
bool TerminalRepliesComplete(std::string_view replies);

}  // namespace platform
