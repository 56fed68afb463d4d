// The console device of a Windows console: the screen written cell by cell
// as UTF-16 glyphs with the text attributes (WriteConsoleOutputW) on a
// screen buffer of the program's own, keys read as console input events
// (ReadConsoleInputW) and turned into the character and scan codes of a PC
// keyboard.  Ctrl+C, Ctrl+Break and closing the console end the program by
// way of the main loop: the control handler only says so, the key read
// throws ConsoleEnded, and on the way out every file the program had open is
// closed and its scratch report removed; the device's destructor gives the
// console back as it was found (modes, screen buffer, cursor).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console_device.h"
#include "platform/graphics/presenter_port.h"

namespace platform {

// Thrown out of ReadKey and PollKey when the user ended the program with
// Ctrl+C, Ctrl+Break or by closing the console.  Not a std::exception, so
// that nothing on the way takes it for a failure to report: the edition's
// main() catches it and ends with exit_code.
struct ConsoleEnded {
  unsigned exit_code = 0;
};

// A key event of the console as the device reads it: the virtual key, the
// UTF-16 character (0 for none) and the state of the modifier keys.
struct ConsoleKeyEvent {
  std::uint16_t virtual_key = 0;
  char16_t character = 0;
  std::uint32_t control_state = 0;
};

// The key a pressed key gives, or nothing (a modifier alone, a key the
// program has no use for, a character CP866 lacks).  Pure.
std::optional<Key> KeyOfConsoleEvent(const ConsoleKeyEvent& event);

// One cell as the console shows it: its glyph in UTF-16 and the console's
// attribute word (the text screen's colours keep their places in it; a
// console has no blinking, so the blink bit is left out rather than shown as
// a bright background).  Pure.
struct ConsoleCell {
  char16_t glyph = u' ';
  std::uint16_t attributes = 0x07;
  bool operator==(const ConsoleCell&) const = default;
};
ConsoleCell ConsoleCellOf(const Cell& cell);

// The words shown instead of the screen while the console window is smaller
// than 80x25, wrapped to its width (at least one column), one row each.
std::vector<std::u16string> TooSmallRows(int columns, int rows);

// A grid of cells as a terminal shows it, for the bytes the text rendering
// of a picture writes (graphics/text.h): cursor positions (ESC [ r ; c H),
// the 16 colours as SGR codes, UTF-8 glyphs, the screen cleared (ESC [ 2 J);
// other sequences (the cursor shown or hidden) change no cell.  Pure.
struct TerminalText {
  TerminalText(int columns, int rows);
  int columns, rows;
  std::vector<ConsoleCell> cells;  // row by row from the top-left cell
  int row = 0, column = 0;         // where the next glyph goes, from 0
  std::uint16_t attributes = 0x07;
  void Write(std::string_view bytes);
};

// Whether the console's font has the braille patterns the text rendering of
// a picture draws with; false when that cannot be told.
bool ConsoleFontHasBraille(void* screen_buffer);

class WindowsConsoleDevice : public ConsoleDevice, public RawTerminal {
 public:
  // Takes over the console (its own screen buffer, raw keys, the control
  // handler).  Throws std::runtime_error with a plain message when standard
  // input or output is not a console.
  static std::unique_ptr<WindowsConsoleDevice> Open();
  ~WindowsConsoleDevice() override;  // gives the console back

  void Present(const ScreenBuffer& screen) override;
  Key ReadKey() override;
  std::optional<Key> PollKey() override;
  bool InputWaiting() override;

  // For the text rendering of the plot (graphics/text.h): its bytes are put
  // on the console as cells -- where the console's font has braille; else
  // WriteRaw refuses them and the plot is drawn in blocks on the text screen.
  // The open device is the program's CurrentRawTerminal().
  void SuspendDrawing() override;
  void ResumeDrawing() override;
  bool WriteRaw(std::string_view bytes) override;
  std::string ReadRaw(int timeout_ms, const std::function<bool(std::string_view)>& complete) override;
  TerminalGeometry Geometry() override;

 private:
  WindowsConsoleDevice();
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform
