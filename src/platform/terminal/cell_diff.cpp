#include "platform/terminal/cell_diff.h"

namespace platform {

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

RowScroll BestScroll(const CellGrid& shown, const CellGrid& now, int min_rows_saved) {
  RowScroll best;
  for (int shift = -(kScreenRows - 1); shift <= kScreenRows - 1; ++shift) {
    if (shift == 0) continue;
    // Rows r where now[r] is shown[r + shift], in blocks.
    int r = 0;
    while (r < kScreenRows) {
      const int source = r + shift;
      if (source < 0 || source >= kScreenRows || now[r] != shown[source]) {
        ++r;
        continue;
      }
      const int first = r;
      int saved = 0;
      while (r < kScreenRows && r + shift >= 0 && r + shift < kScreenRows && now[r] == shown[r + shift]) {
        if (now[r] != shown[r]) ++saved;
        ++r;
      }
      const int last = r - 1;
      // The region scrolled: the block and the rows it comes from.
      const int top = shift > 0 ? first : first + shift, bottom = shift > 0 ? last + shift : last;
      if (saved > best.rows_saved) best = RowScroll{top + 1, bottom + 1, shift, saved};
    }
  }
  if (best.rows_saved < min_rows_saved) return RowScroll{};
  return best;
}

}  // namespace platform
