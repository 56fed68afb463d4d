#include "platform/cell_diff.h"

namespace platform {

std::vector<CellRun> ChangedRuns(const CellGrid* shown, const CellGrid& now) {
  std::vector<CellRun> runs;
  for (int row = 0; row < kScreenRows; ++row) {
    int column = 0;
    while (column < kScreenColumns) {
      if (shown != nullptr && (*shown)[row][column] == now[row][column]) {
        ++column;
        continue;
      }
      const int start = column;
      while (column < kScreenColumns && (shown == nullptr || (*shown)[row][column] != now[row][column]))
        ++column;
      runs.push_back(CellRun{row + 1, start + 1, column - start});
    }
  }
  return runs;
}

}  // namespace platform
