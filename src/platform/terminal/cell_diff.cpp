#include "platform/terminal/cell_diff.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace platform {

namespace {

// Cells are two bytes without padding: rows compare as bytes.
static_assert(sizeof(CellRow) == 2 * kScreenColumns);
bool SameRow(const CellRow& a, const CellRow& b) { return std::memcmp(a.data(), b.data(), sizeof(CellRow)) == 0; }

// A row's bytes hashed (FNV-1a over 64-bit words): rows of unlike hashes differ.
std::uint64_t RowHash(const CellRow& row) {
  std::uint64_t hash = 14695981039346656037ull;
  for (std::size_t i = 0; i < sizeof(CellRow); i += sizeof(std::uint64_t)) {
    std::uint64_t word;
    std::memcpy(&word, reinterpret_cast<const unsigned char*>(row.data()) + i, sizeof word);
    hash = (hash ^ word) * 1099511628211ull;
  }
  return hash;
}
static_assert(sizeof(CellRow) % sizeof(std::uint64_t) == 0);

}  // namespace

void ChangedRunsInRow(const CellRow* shown, const CellRow& now, int row, std::vector<CellRun>& runs) {
  if (shown != nullptr && SameRow(*shown, now)) return;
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

int RowBytes(const CellRow* shown, const CellRow& now) {
  constexpr int kMove = 5;  // a cursor address, about
  auto glyph_bytes = [](std::uint8_t ch) {
    if (ch < 0x80) return 1;
    return (ch < 0xB0 || (ch >= 0xE0 && ch < 0xF2)) ? 2 : 3;
  };
  int bytes = 0, gap = -1;  // -1: no run yet
  for (int c = 0; c < kScreenColumns; ++c) {
    if (shown != nullptr && (*shown)[c] == now[c]) {
      if (gap >= 0) ++gap;
      continue;
    }
    bytes += gap < 0 ? kMove : std::min(gap, kMove);
    gap = 0;
    bytes += glyph_bytes(now[c].ch);
  }
  return bytes;
}

RowScroll BestScroll(const CellGrid& shown, const CellGrid& now, int min_bytes_saved) {
  // What each row costs as it is shown, and written whole.
  std::array<int, kScreenRows> cost{}, whole{};
  std::array<std::uint64_t, kScreenRows> was{}, is{};
  bool changed = false;
  for (int r = 0; r < kScreenRows; ++r) {
    was[r] = RowHash(shown[r]);
    is[r] = RowHash(now[r]);
    cost[r] = was[r] == is[r] && SameRow(shown[r], now[r]) ? 0 : RowBytes(&shown[r], now[r]);
    changed = changed || cost[r] > 0;
    whole[r] = -1;  // worked out when needed
  }
  if (!changed) return RowScroll{};
  // now[r] is shown[s]: the hashes first, the bytes where they agree.
  auto same = [&](int r, int s) { return is[r] == was[s] && SameRow(now[r], shown[s]); };
  RowScroll best;
  for (int shift = -(kScreenRows - 1); shift <= kScreenRows - 1; ++shift) {
    if (shift == 0) continue;
    const int count = shift > 0 ? shift : -shift;
    // Rows r where now[r] is shown[r + shift], in blocks.
    int r = 0;
    while (r < kScreenRows) {
      const int source = r + shift;
      if (source < 0 || source >= kScreenRows || !same(r, source)) {
        ++r;
        continue;
      }
      const int first = r;
      int saved = 0;
      while (r < kScreenRows && r + shift >= 0 && r + shift < kScreenRows && same(r, r + shift)) {
        saved += cost[r];
        ++r;
      }
      if (saved < min_bytes_saved || saved <= best.bytes_saved) continue;  // cannot be the best
      const int last = r - 1;
      // The region scrolled: the block and the rows it comes from; the
      // rows brought in are those the block leaves.
      const int top = shift > 0 ? first : first + shift, bottom = shift > 0 ? last + shift : last;
      const int brought_in = shift > 0 ? bottom - count + 1 : top;
      for (int k = brought_in; k < brought_in + count; ++k) {
        if (whole[k] < 0) whole[k] = RowBytes(nullptr, now[k]);
        saved -= whole[k] - cost[k];
      }
      if (saved > best.bytes_saved) best = RowScroll{top + 1, bottom + 1, shift, saved};
    }
  }
  if (best.bytes_saved < min_bytes_saved) return RowScroll{};
  return best;
}

}  // namespace platform
