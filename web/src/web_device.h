// The console device of the page: the screen is drawn by xterm.js (the page's
// script, web/page/), keys come from it as the bytes xterm.js hands over, the
// escape sequences of a terminal (platform/key_decoder.h).  Only cells that
// changed since the last Present are sent (platform/cell_diff.h), as escape
// sequences in the page's 16 CGA colours.
// A key is awaited without blocking the page: the program's stack is put
// aside (Asyncify) until the page hands over the next key.
#pragma once

#include <array>
#include <string>

#include "platform/console_device.h"
#include "platform/terminal/cell_diff.h"
#include "platform/terminal/key_decoder.h"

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
  // The next key from the bytes had so far, if they hold one.
  std::optional<platform::Key> NextKey();

  // One event holds whole sequences and characters (a key press, a paste):
  // the decoder reads the bytes of the events taken and never waits for more.
  platform::KeyDecoder decoder_;
  std::string bytes_;
  std::size_t next_byte_ = 0;
  platform::ByteGetter get_byte_;
  platform::ScreenBuffer last_{};
  bool have_last_ = false;
  platform::CellGrid drawn_{};
  bool drawn_valid_ = false;
  bool too_small_ = false;
  int columns_ = platform::kScreenColumns, rows_ = platform::kScreenRows;
  std::array<std::string, 256> glyph_{};  // UTF-8 of each CP866 code
};

}  // namespace web
