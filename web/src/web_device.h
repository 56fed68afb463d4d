// The console device of the page: the screen is drawn by xterm.js (the page's
// script, web/page/), keys come from it.  Only cells that changed since the
// last Present are sent, as escape sequences in the page's 16 CGA colours.
// A key is awaited without blocking the page: the program's stack is put
// aside (Asyncify) until the page hands over the next key.
#pragma once

#include <array>
#include <deque>
#include <string>

#include "platform/console_device.h"

namespace web {

class WebDevice : public platform::ConsoleDevice {
 public:
  WebDevice();
  void Present(const platform::ScreenBuffer& screen) override;
  platform::Key ReadKey() override;
  std::optional<platform::Key> PollKey() override;

  // The text that draws screen over what was drawn before (everything when
  // nothing was): exposed for tests.
  std::string Changes(const platform::ScreenBuffer& screen);

 private:
  // One event of the page: keys, or a new size of the screen area in cells.
  void Take(const std::string& event);
  void Resize(int columns, int rows);
  void ShowTooSmall();

  std::deque<platform::Key> keys_;
  platform::ScreenBuffer last_{};
  bool have_last_ = false;
  std::array<std::array<platform::Cell, platform::kScreenColumns>, platform::kScreenRows> drawn_{};
  bool drawn_valid_ = false;
  bool too_small_ = false;
  int columns_ = platform::kScreenColumns, rows_ = platform::kScreenRows;
  std::array<std::string, 256> glyph_{};  // UTF-8 of each CP866 code
};

}  // namespace web
