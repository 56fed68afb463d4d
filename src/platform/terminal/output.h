// The bytes that bring a terminal from the text screen it shows to the next
// one: only the changed cells (cell_diff.h), each run reached by the
// shortest cursor move, colours changed only where they change and set in
// one sequence, repeated characters and blank row ends in short forms, whole
// rows that moved scrolled.  The terminal's state (cursor, colours, cursor
// shown) is kept between frames, so that nothing is reset after each one.
// Pure: the terminal's capabilities come in as strings and functions.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "platform/screen_buffer.h"
#include "platform/terminal/cell_diff.h"
#include "platform/terminal/colours.h"

namespace platform {

// What the terminal's description offers; rows and columns 0-based.  A
// function that gives "" means the terminal does not have that capability.
struct OutputCapabilities {
  std::function<std::string(int row, int column)> cursor_address;  // required
  std::function<std::string(int column)> column_address;
  std::function<std::string(int count)> cursor_forward;
  std::function<std::string(int count)> cursor_backward;
  std::string cursor_right, cursor_left, cursor_down;  // one cell (row); down is not used on the last row
  bool down_keeps_column = false;                      // the line's output does not add a carriage return to a newline
  std::function<std::string(int count)> erase_characters;  // from the cursor, which stays
  std::function<std::string(int colour)> foreground;
  std::function<std::string(int colour)> background;
  std::function<std::string(int top, int bottom)> scroll_region;
  std::function<std::string(int count)> scroll_up;    // the region's text moves up
  std::function<std::string(int count)> scroll_down;  // ... down
  std::string reset;                                  // all attributes off (sgr0)
  std::string normal_pair;                            // the terminal's own colours (op)
  std::string bold, blink, reverse;
  std::string hide_cursor, show_cursor;
  std::string clear;  // the whole screen, cursor home
  std::string clear_to_end_of_line;
  bool repeat = false;             // ESC [ n b repeats the character before n times
  bool repeat_any_character = false;  // ... whatever it is, not only ASCII (tmux forgets a UTF-8 one)
  bool back_colour_erase = false;  // clearing takes the current background
  bool auto_margins = true;
  bool eat_newline_glitch = false;  // at the last column the cursor waits for the next character
  int colours = 256;                // as LookOf takes it
};

class CellWriter {
 public:
  CellWriter(OutputCapabilities capabilities, const std::array<char32_t, 256>& glyphs);

  // The terminal's size in cells (at least 80x25 when frames are written).
  void SetSize(int columns, int rows);
  // The bytes for the next frame: the screen's cells and its cursor.
  std::string Frame(const ScreenBuffer& screen);
  // The cursor hidden or shown, if it is not so already.
  std::string Cursor(bool visible);
  // The attributes and colours back to the terminal's own, before someone
  // else writes to the terminal; afterwards cursor and colours are taken as
  // unknown.
  std::string Release();
  // What the terminal shows is not known: the next frame clears it and draws
  // everything.
  void Invalidate() { shown_valid_ = false; }
  // The cursor may have moved (someone else wrote to the terminal).
  void ForgetCursor() { row_ = column_ = -1; }
  // Whether the cursor is shown is not known either (the shell had the
  // terminal).
  void ForgetCursorShown() { cursor_visible_.reset(); }

 private:
  void SetLook(std::string& out, const CellLook& look);
  // The bytes that change the terminal's attributes from `from` to `look`.
  std::string LookChange(const std::optional<CellLook>& from, const CellLook& look) const;
  // Forward and back along the row by count cells, in the shorter form.
  std::string Forward(int count) const;
  std::string Backward(int count) const;
  void MoveTo(std::string& out, int row, int column, const CellGrid& now);
  // Writes the run; returns the column (0-based) the row is right up to.
  // erased_from, if given, becomes the column from which the row was
  // erased to its end (left as it is when it was not).
  int WriteRun(std::string& out, const CellGrid& now, int row, int column, int length, int* erased_from = nullptr);
  // The runs left to right, row by row.
  void WriteInOrder(std::string& out, const CellGrid& now, const std::vector<CellRun>& runs);
  // The runs one colour at a time: every piece of one look across the
  // screen, then the next look, so that each colour is set once.
  // last_look: the look to end with where that costs nothing more.
  void WriteByLook(std::string& out, const CellGrid& now, const std::vector<CellRun>& runs,
                   const std::optional<CellLook>& last_look);
  bool Scroll(std::string& out, const CellGrid& now);
  void Clear(std::string& out);
  CellLook LookOfCell(const Cell& cell) const { return LookOf(cell.attr, caps_.colours); }
  bool IsBlank(const Cell& cell) const;
  CellLook LookToWrite(const Cell& cell) const;
  bool LookAlike(const Cell& a, const Cell& b) const;
  void Advance(int count);

  OutputCapabilities caps_;
  std::array<std::string, 256> glyph_;  // UTF-8
  int columns_ = kScreenColumns, rows_ = kScreenRows;
  CellGrid shown_{};
  bool shown_valid_ = false;
  std::array<bool, kScreenRows> row_known_{};
  int row_ = -1, column_ = -1;    // the terminal's cursor, -1: unknown
  std::optional<CellLook> look_;  // the terminal's current attributes, nullopt: unknown
  std::optional<bool> cursor_visible_;
};

// Merges SGR sequences (ESC [ params m) that follow each other into one.
std::string MergeSgr(std::string_view bytes);

}  // namespace platform
