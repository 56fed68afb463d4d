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

// A block of whole rows that moved up (shift > 0) or down (shift < 0) by
// |shift| rows: rows top..bottom (1-based) of the terminal, scrolled, give
// `now` there except for the |shift| rows the scrolling brings in.
struct RowScroll {
  int top = 0, bottom = 0, shift = 0;
  // Cells the scroll puts right that were not, less those right before that
  // it spoils: every cell of the rows it brings in is to be written again.
  int cells_gained = 0;
  bool operator==(const RowScroll&) const = default;
};
// The scroll that gains the most cells, or shift 0 when none gains at least
// min_cells_gained.
RowScroll BestScroll(const CellGrid& shown, const CellGrid& now, int min_cells_gained);

}  // namespace platform
