#include "platform/screen_buffer.h"

#include <algorithm>

namespace platform {

void ScreenBuffer::SetTextWindow(int x1, int y1, int x2, int y2) {
  if (x1 < 1 || y1 < 1 || x2 > kScreenColumns || y2 > kScreenRows || x1 > x2 || y1 > y2) return;
  window = Rect{x1, y1, x2, y2};
  cursor_x = 1;
  cursor_y = 1;
}

void ScreenBuffer::ClearWindow() {
  for (int row = window.y1; row <= window.y2; ++row)
    for (int column = window.x1; column <= window.x2; ++column) At(column, row) = Cell{' ', attr};
  cursor_x = 1;
  cursor_y = 1;
}

void ScreenBuffer::MoveCursor(int x, int y) {
  if (x < 1 || y < 1 || x > window.Width() || y > window.Height()) return;
  cursor_x = x;
  cursor_y = y;
}

void ScreenBuffer::SetForeground(int colour) {
  attr = static_cast<Attribute>((attr & 0x70) | (colour % 16) | (colour >= 16 ? 0x80 : 0));
}

void ScreenBuffer::SetBackground(int colour) {
  attr = static_cast<Attribute>((attr & 0x8F) | ((colour % 8) << 4));
}

void ScreenBuffer::ScrollUp() {
  for (int row = window.y1; row < window.y2; ++row)
    for (int column = window.x1; column <= window.x2; ++column)
      At(column, row) = At(column, row + 1);
  for (int column = window.x1; column <= window.x2; ++column) At(column, window.y2) = Cell{' ', attr};
}

void ScreenBuffer::NewLine() {
  cursor_x = 1;
  if (cursor_y < window.Height()) {
    ++cursor_y;
  } else {
    ScrollUp();
  }
}

void ScreenBuffer::PutCharAtCursor(std::uint8_t ch) {
  At(window.x1 + cursor_x - 1, window.y1 + cursor_y - 1) = Cell{ch, attr};
  if (++cursor_x > window.Width()) NewLine();
}

void ScreenBuffer::WriteText(std::string_view text) {
  bool overflowed = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool at_edge = cursor_x >= window.Width();
    PutCharAtCursor(static_cast<std::uint8_t>(text[i]));
    if (at_edge && i + 1 < text.size()) overflowed = true;
  }
  if (overflowed) ++overflowing_texts;
}

void ScreenBuffer::WriteLine(std::string_view text) {
  WriteText(text);
  NewLine();
}

void ScreenBuffer::InsertRow() {
  int row = window.y1 + cursor_y - 1;
  for (int r = window.y2; r > row; --r)
    for (int column = window.x1; column <= window.x2; ++column) At(column, r) = At(column, r - 1);
  for (int column = window.x1; column <= window.x2; ++column) At(column, row) = Cell{' ', attr};
}

void ScreenBuffer::DeleteRow() {
  int row = window.y1 + cursor_y - 1;
  for (int r = row; r < window.y2; ++r)
    for (int column = window.x1; column <= window.x2; ++column) At(column, r) = At(column, r + 1);
  for (int column = window.x1; column <= window.x2; ++column) At(column, window.y2) = Cell{' ', attr};
}

}  // namespace platform
