// The terminal device's side that talks to the terminal: starting and ending
// curses (ncursesw), the terminal description's key sequences, capabilities
// and restore bytes, the frames of the text screen through our own output
// (terminal_output.h), the "too small" message through curses.  The device
// (terminal_device.cpp) decides when; this does it.
#pragma once

#include <termios.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/presenter_port.h"
#include "platform/screen_buffer.h"
#include "platform/terminal/cell_diff.h"
#include "platform/terminal/key_decoder.h"

namespace platform {

class CellWriter;

class CursesScreen {
 public:
  CursesScreen();
  ~CursesScreen();

  // Starts curses on the terminal: keys unbuffered and unechoed, Ctrl-C still
  // an interrupt, no XON/XOFF.  Throws std::runtime_error with a plain
  // message for an unknown terminal type or one that cannot place the cursor
  // (the terminal is given back first).
  void Start(const char* term, int in_fd, int out_fd, const struct termios& saved);
  // Colours, the blank beyond 80x25, the cursor shape: before the first screen.
  void StartDrawing();
  // The first (empty) screen, or the message when the terminal is too small.
  void FirstScreen();
  // Gives the terminal back (cursor shape, main screen); Delete frees curses.
  void End();
  void Delete();

  // The key sequences the terminal's description names.
  std::vector<KeySequence> KeySequences() const;
  // How long an Esc waits for the rest of a sequence (ESCDELAY, else 15 ms).
  int EscapeDelay() const;
  // What puts the terminal back from a signal handler, for the size now.
  std::string RestoreBytes() const;

  // Before input is read: the keypad mode the key sequences are for (where
  // NeedsBeforeRead: it is not on yet).
  bool NeedsBeforeRead() const { return !keypad_on_; }
  void BeforeRead();
  // After a stop that was not the program's own (SIGSTOP) and a continue:
  // the line settings and the keypad mode are set again and everything is
  // drawn again.
  void Continued(const ScreenBuffer* last);
  // Ctrl-Z: Leave gives the terminal back as End does, but keeps curses;
  // Return takes it again after the continue (then Resized draws).
  void Leave();
  void Return();
  // Before bytes are written past the frames (a picture): colours reset.
  void BeforeRawWrite();

  void Draw(const ScreenBuffer& screen);
  void SetCursor(int state);
  bool TooSmall() const { return too_small_; }
  // After a picture: everything drawn again (or the message).
  void Redraw(const ScreenBuffer* last);
  // After a resize signal: curses takes the new size; then Resized draws it.
  void TakeNewSize();
  void Resized(bool suspended, const ScreenBuffer* last);

  int InputDescriptor() const { return in_fd_; }
  bool WriteRaw(std::string_view bytes);
  std::string ReadRaw(int timeout_ms, const std::function<bool(std::string_view)>& complete);
  TerminalGeometry Geometry();

 private:
  void SetUpColours();
  void SetUpOutput();
  short PairFor(int fg, int bg);
  void CellLook(Attribute a, unsigned& attrs, short& pair);
  void ShowTooSmall();
  void Release();
  void CheckSize();

  void* screen_ = nullptr;  // SCREEN*
  int in_fd_ = -1, out_fd_ = -1;
  int colour_mode_ = 0;         // 0 none, 8, 16 or 256
  std::map<int, short> pairs_;  // (foreground << 16 | background) -> pair
  short next_pair_ = 1;
  std::array<char32_t, 256> glyph_{};
  std::string cursor_shape_;  // underline cursor, or empty
  std::string cursor_reset_;  // the terminal's own cursor shape again
  bool has_alternate_screen_ = false;
  std::unique_ptr<CellWriter> writer_;  // the frames, cell by cell
  bool too_small_ = false;
  bool keypad_on_ = false;  // the terminal sends the keypad's sequences
};

}  // namespace platform
