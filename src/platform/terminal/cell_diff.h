// Which cells of the text screen changed since it was last shown.  Pure.
#pragma once

#include <array>
#include <vector>

#include "platform/screen_buffer.h"

namespace platform {

using CellGrid = std::array<std::array<Cell, kScreenColumns>, kScreenRows>;
using CellRow = std::array<Cell, kScreenColumns>;

// Changed cells next to each other in a row, 1-based.
struct CellRun {
  int row = 1;
  int column = 1;
  int length = 1;
  bool operator==(const CellRun&) const = default;
};

// The runs of cells in `now` that differ from `shown`, row by row and left
// to right; every cell when shown is not known (nullptr).
std::vector<CellRun> ChangedRuns(const CellGrid* shown, const CellGrid& now);
// The same for one row (1-based), appended to runs.
void ChangedRunsInRow(const CellRow* shown, const CellRow& now, int row, std::vector<CellRun>& runs);

// About the bytes a row's changed cells take at the least, `shown` nullptr
// when the row shown is not known (all of it is written): a cursor move to
// each run of them (a short gap is written over), each cell its glyph's
// UTF-8 (one byte in ASCII, two for a Cyrillic letter, three for a line or a
// shade).
int RowBytes(const CellRow* shown, const CellRow& now);

// A block of whole rows that moved up (shift > 0) or down (shift < 0) by
// |shift| rows: rows top..bottom (1-based) of the terminal, scrolled, give
// `now` there except for the |shift| rows the scrolling brings in.
struct RowScroll {
  int top = 0, bottom = 0, shift = 0;
  // What the rows put right no longer cost (RowBytes), less what the rows
  // brought in cost more: they are written whole.
  int bytes_saved = 0;
  bool operator==(const RowScroll&) const = default;
};
// The scroll that saves the most, or shift 0 when none saves at least
// min_bytes_saved.
RowScroll BestScroll(const CellGrid& shown, const CellGrid& now, int min_bytes_saved);

}  // namespace platform
