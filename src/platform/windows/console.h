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
#include <vector>

#include "platform/console_device.h"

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

class WindowsConsoleDevice : public ConsoleDevice {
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

 private:
  WindowsConsoleDevice();
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform
