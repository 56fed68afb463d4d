// Which cells of the text screen changed since it was last shown.  Pure.
#pragma once

#include <array>
#include <vector>

#include "platform/screen_buffer.h"

namespace platform {

using CellGrid = std::array<std::array<Cell, kScreenColumns>, kScreenRows>;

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

}  // namespace platform
