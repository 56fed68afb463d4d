#include "platform/terminal/cell_diff.h"

#include <cstring>

namespace platform {

namespace {

// Cells are two bytes without padding: rows compare as bytes.
static_assert(sizeof(CellRow) == 2 * kScreenColumns);
bool SameRow(const CellRow& a, const CellRow& b) { return std::memcmp(a.data(), b.data(), sizeof(CellRow)) == 0; }

}  // namespace

void ChangedRunsInRow(const CellRow* shown, const CellRow& now, int row, std::vector<CellRun>& runs) {
  int column = 0;
  while (column < kScreenColumns) {
    if (shown != nullptr && (*shown)[column] == now[column]) {
      ++column;
      continue;
    }
    const int start = column;
    while (column < kScreenColumns && (shown == nullptr || (*shown)[column] != now[column])) ++column;
    runs.push_back(CellRun{row, start + 1, column - start});
  }
}

std::vector<CellRun> ChangedRuns(const CellGrid* shown, const CellGrid& now) {
  std::vector<CellRun> runs;
  for (int row = 0; row < kScreenRows; ++row)
    ChangedRunsInRow(shown != nullptr ? &(*shown)[row] : nullptr, now[row], row + 1, runs);
  return runs;
}

RowScroll BestScroll(const CellGrid& shown, const CellGrid& now, int min_cells_gained) {
  // The cells of each row that are not right now.
  std::array<int, kScreenRows> wrong{};
  for (int r = 0; r < kScreenRows; ++r)
    if (!SameRow(shown[r], now[r]))
      for (int c = 0; c < kScreenColumns; ++c) wrong[r] += shown[r][c] != now[r][c] ? 1 : 0;
  RowScroll best;
  for (int shift = -(kScreenRows - 1); shift <= kScreenRows - 1; ++shift) {
    if (shift == 0) continue;
    const int count = shift > 0 ? shift : -shift;
    // Rows r where now[r] is shown[r + shift], in blocks.
    int r = 0;
    while (r < kScreenRows) {
      const int source = r + shift;
      if (source < 0 || source >= kScreenRows || !SameRow(now[r], shown[source])) {
        ++r;
        continue;
      }
      const int first = r;
      int gained = 0;
      while (r < kScreenRows && r + shift >= 0 && r + shift < kScreenRows && SameRow(now[r], shown[r + shift])) {
        gained += wrong[r];
        ++r;
      }
      const int last = r - 1;
      // The region scrolled: the block and the rows it comes from; the
      // rows brought in are those the block leaves.
      const int top = shift > 0 ? first : first + shift, bottom = shift > 0 ? last + shift : last;
      const int brought_in = shift > 0 ? bottom - count + 1 : top;
      for (int k = brought_in; k < brought_in + count; ++k) gained -= kScreenColumns - wrong[k];
      if (gained > best.cells_gained) best = RowScroll{top + 1, bottom + 1, shift, gained};
    }
  }
  if (best.cells_gained < min_cells_gained) return RowScroll{};
  return best;
}

}  // namespace platform
