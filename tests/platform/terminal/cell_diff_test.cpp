#include "platform/terminal/cell_diff.h"

#include <gtest/gtest.h>

namespace {

using platform::CellGrid;
using platform::CellRun;
using platform::ChangedRuns;
using Runs = std::vector<CellRun>;

TEST(CellDiff, AnUnknownScreenIsEveryCellRowByRow) {
  CellGrid now{};
  const Runs runs = ChangedRuns(nullptr, now);
  ASSERT_EQ(runs.size(), 25u);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(runs[row - 1], (CellRun{row, 1, 80}));
}

TEST(CellDiff, OnlyChangedCellsInRunsOfNeighbours) {
  CellGrid shown{};
  CellGrid now = shown;
  EXPECT_EQ(ChangedRuns(&shown, now), Runs{});
  now[0][0].ch = 'a';                // the first cell
  now[2][10].attr = 0x1F;            // only the colour changed
  now[2][11].ch = 'b';               // next to it: one run
  now[2][13].ch = 'c';               // one unchanged cell between: two runs
  now[24][79].ch = 'z';              // the last cell
  now[5][79].ch = 'x', now[6][0].ch = 'y';  // the end of a row and the start of the next: two runs
  EXPECT_EQ(ChangedRuns(&shown, now), (Runs{{1, 1, 1}, {3, 11, 2}, {3, 14, 1}, {6, 80, 1}, {7, 1, 1}, {25, 80, 1}}));
}

TEST(CellDiff, CellSetBackToWhatIsShownIsNoChange) {
  CellGrid shown{};
  shown[3][4] = {'q', 0x4E};
  CellGrid now = shown;
  now[3][4] = {'q', 0x4E};
  now[3][5] = {' ', 0x07};  // as the blank default
  EXPECT_EQ(ChangedRuns(&shown, now), Runs{});
}

}  // namespace

namespace {

TEST(CellDiff, BestScrollWeighsTheRowsItPutsRightAgainstThoseItBringsIn) {
  CellGrid shown{};
  for (int r = 0; r < 25; ++r) shown[r].fill(platform::Cell{static_cast<std::uint8_t>('a' + r), 0x1E});
  CellGrid now = shown;
  EXPECT_EQ(platform::BestScroll(shown, now, 1), platform::RowScroll{});  // nothing moved
  // A whole row of ASCII written: an address and its 80 characters.
  EXPECT_EQ(platform::RowBytes(nullptr, now[0]), 85);
  // Rows 4..20 (1-based) one up, as a viewer's Down: region 4..21 up by one,
  // 17 rows put right; the row brought in was to be written anyway.
  for (int r = 3; r < 20; ++r) now[r] = shown[r + 1];
  now[20].fill(platform::Cell{'z', 0x1E});
  EXPECT_EQ(platform::BestScroll(shown, now, 24), (platform::RowScroll{4, 21, 1, 17 * 85}));
  // Two down (PgUp by two lines): region 2..12 down by two; the two rows it
  // brings in were right and are to be written again.
  now = shown;
  for (int r = 11; r >= 3; --r) now[r] = shown[r - 2];
  EXPECT_EQ(platform::BestScroll(shown, now, 24), (platform::RowScroll{2, 12, -2, 9 * 85 - 2 * 85}));
  // Less saved than asked for: none.
  EXPECT_EQ(platform::BestScroll(shown, now, 7 * 85 + 1), platform::RowScroll{});
  // Three rows at the bottom like the three at the top (a box closed over a
  // backdrop): scrolling them down would bring in twenty rows that were right.
  now = shown;
  for (int r = 20; r < 23; ++r) now[r] = shown[r - 20];
  EXPECT_EQ(platform::BestScroll(shown, now, 1), platform::RowScroll{});
  // Lines alike that differ in a digit or two (a table in the viewer): each
  // costs little written in place, but the twenty together more than the
  // one line brought in.
  for (int r = 0; r < 25; ++r) {
    shown[r].fill(platform::Cell{' ', 0x1E});
    for (int c = 0; c < 60; ++c) shown[r][c].ch = static_cast<std::uint8_t>(c % 10 == 9 ? ' ' : '0' + c % 7);
    shown[r][20].ch = static_cast<std::uint8_t>('0' + r % 10);
    shown[r][50].ch = static_cast<std::uint8_t>('0' + r / 10);
  }
  now = shown;
  for (int r = 1; r < 22; ++r) now[r] = shown[r + 1];
  now[22][20].ch = 'x';
  const platform::RowScroll scroll = platform::BestScroll(shown, now, 24);
  EXPECT_EQ(scroll.top, 2);
  EXPECT_EQ(scroll.bottom, 23);
  EXPECT_EQ(scroll.shift, 1);
}

}  // namespace
