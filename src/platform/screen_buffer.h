// The text screen: 80x25 cells of CP866 character and attribute, the current
// window, the cursor and the current attribute.  Every console operation the
// program uses is carried out here, whatever device presents the screen.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;

// Colour byte: foreground bits 0-3, background bits 4-6, blink bit 7.
using Attribute = std::uint8_t;

struct Cell {
  std::uint8_t ch = ' ';
  Attribute attr = 0x07;
  bool operator==(const Cell&) const = default;
};

// Screen rectangle, 1-based, inclusive.
struct Rect {
  int x1 = 1, y1 = 1, x2 = kScreenColumns, y2 = kScreenRows;
  int Width() const { return x2 - x1 + 1; }
  int Height() const { return y2 - y1 + 1; }
  bool operator==(const Rect&) const = default;
};

struct ScreenBuffer {
  std::array<std::array<Cell, kScreenColumns>, kScreenRows> cells{};
  Rect window{};             // current window, screen coordinates
  int cursor_x = 1;          // window-relative
  int cursor_y = 1;
  Attribute attr = 0x07;     // current attribute
  bool cursor_visible = true;
  // How many texts so far ran past the right edge of their window and went on
  // on the next row: a text too long for its box (the tests of the layout
  // count them).
  int overflowing_texts = 0;

  Cell& At(int column, int row) { return cells[row - 1][column - 1]; }
  const Cell& At(int column, int row) const { return cells[row - 1][column - 1]; }

  // Console operations; positions are window-relative.
  void SetTextWindow(int x1, int y1, int x2, int y2);  // invalid: ignored
  void ClearWindow();
  void MoveCursor(int x, int y);                       // outside: ignored
  void SetForeground(int colour);
  void SetBackground(int colour);
  void WriteText(std::string_view text);  // wraps at the right edge, scrolls
  void WriteLine(std::string_view text);  // WriteText, then ends the row
  void NewLine();
  void InsertRow();
  void DeleteRow();

 private:
  void PutCharAtCursor(std::uint8_t ch);
  void ScrollUp();
};

}  // namespace platform
