#include "platform/screen_buffer.h"

#include <gtest/gtest.h>

#include "support/session.h"

namespace {

using platform::ScreenBuffer;
using testing_support::Row;

TEST(ScreenBuffer, InvalidWindowIsIgnoredAndTheOldOneStays) {
  ScreenBuffer s;
  s.SetTextWindow(10, 5, 20, 8);
  s.MoveCursor(3, 2);
  for (auto r : {platform::Rect{0, 1, 5, 5}, {1, 1, 81, 5}, {1, 1, 5, 26}, {6, 1, 5, 5}, {1, 6, 5, 5}}) {
    s.SetTextWindow(r.x1, r.y1, r.x2, r.y2);
    EXPECT_EQ(s.window, (platform::Rect{10, 5, 20, 8}));
    EXPECT_EQ(s.cursor_x, 3);
    EXPECT_EQ(s.cursor_y, 2);
  }
  s.MoveCursor(12, 1);  // outside the 11-column window
  EXPECT_EQ(s.cursor_x, 3);
}

TEST(ScreenBuffer, TextWrapsAtTheRightEdgeAndScrollsPastTheLastRow) {
  ScreenBuffer s;
  s.SetTextWindow(1, 1, 4, 2);
  s.WriteText("abcdefgh");  // fills both rows: the last cell scrolls the window
  EXPECT_EQ(Row(s, 1, 1, 4), "efgh");
  EXPECT_EQ(Row(s, 2, 1, 4), "    ");
  EXPECT_EQ(s.cursor_x, 1);
  EXPECT_EQ(s.cursor_y, 2);
  s.WriteLine("xy");
  EXPECT_EQ(Row(s, 1, 1, 4), "xy  ");
  EXPECT_EQ(Row(s, 5, 1, 1), " ");  // nothing outside the window
}

TEST(ScreenBuffer, InsertAndDeleteRowKeepTheCursorAndStayInTheWindow) {
  ScreenBuffer s;
  s.SetTextWindow(2, 1, 3, 4);
  s.WriteText("112233");
  s.MoveCursor(2, 2);
  s.InsertRow();
  EXPECT_EQ(Row(s, 1, 1, 4), " 11 ");
  EXPECT_EQ(Row(s, 2, 1, 4), "    ");
  EXPECT_EQ(Row(s, 3, 1, 4), " 22 ");
  EXPECT_EQ(Row(s, 4, 1, 4), " 33 ");
  EXPECT_EQ(Row(s, 5, 1, 4), "    ");  // the last row is lost, nothing below the window
  s.DeleteRow();
  s.DeleteRow();
  EXPECT_EQ(Row(s, 2, 1, 4), " 33 ");
  EXPECT_EQ(Row(s, 3, 1, 4), "    ");
  EXPECT_EQ(s.cursor_x, 2);
  EXPECT_EQ(s.cursor_y, 2);
}

TEST(ScreenBuffer, ColoursFollowTheTextAttributeRules) {
  ScreenBuffer s;
  s.attr = 0x07;
  s.SetBackground(12);  // only mod 8 shows
  EXPECT_EQ(s.attr, 0x47);
  s.SetForeground(14 + 16);  // 16 and more: blink
  EXPECT_EQ(s.attr, 0xCE);
  s.SetForeground(1);
  EXPECT_EQ(s.attr, 0x41);
}

}  // namespace
