// What the graphics presenters need of the terminal the text screen is on:
// stop drawing the text screen for a while, write bytes to the terminal as
// they are, read the terminal's reply to a query, and redraw the text screen
// in full afterwards.  The terminal device offers it; a headless console has
// none.  Which terminal that is: CurrentRawTerminal (graphics_presenter.h).
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace platform {

// The terminal's size in cells and, when the terminal tells it, in pixels.
struct TerminalGeometry {
  int columns = 0, rows = 0;
  int pixel_width = 0, pixel_height = 0;  // 0 when unknown
};

class RawTerminal {
 public:
  virtual ~RawTerminal() = default;
  // From now on the text screen is only remembered, not drawn, so that it does
  // not paint over a picture; keys are read as usual.
  virtual void SuspendDrawing() = 0;
  // Clears the terminal and draws the remembered text screen in full.
  virtual void ResumeDrawing() = 0;
  // Writes the bytes to the terminal unchanged; false when that failed.
  virtual bool WriteRaw(std::string_view bytes) = 0;
  // Reads what the terminal sends until complete(reply so far) holds or
  // timeout_ms have passed; returns what arrived.
  virtual std::string ReadRaw(int timeout_ms, const std::function<bool(std::string_view)>& complete) = 0;
  virtual TerminalGeometry Geometry() = 0;
};

}  // namespace platform
