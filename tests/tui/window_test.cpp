#include "tui/window.h"

#include <gtest/gtest.h>

#include "core/cp866.h"
#include "support/session.h"

namespace {

using namespace testing_support;
using tui::TextWindow;

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// A screen with a distinct character in every cell, to see what a window covers.
void PaintPattern() {
  auto& s = tui::Screen();
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column)
      s.At(column, row) = platform::Cell{static_cast<std::uint8_t>('A' + (column + row) % 26),
                                         static_cast<std::uint8_t>((column * 7 + row) & 0x7F)};
}

TEST(TextWindow, RegistrationBoxGeometry) {
  TextWindow w;
  platform::ScreenBuffer before;
  auto result = RunWithKeys({}, [&] {
    PaintPattern();
    before = tui::Screen();
    tui::InitWindow(w, 20, 7, 59, 13, 7, 0);
    tui::SetFrame(w, 2, 4, "Регистрация"_cp);
    tui::SetShadow(w, 0);
    tui::OpenWindow(w);
  });
  ASSERT_TRUE(result.finished);
  const auto& s = result.final_screen;
  EXPECT_EQ(w.FrameRect, (platform::Rect{19, 6, 60, 14}));
  EXPECT_EQ(w.SaveRect, (platform::Rect{19, 6, 62, 15}));
  EXPECT_EQ(w.ShadowRight, (platform::Rect{61, 7, 62, 14}));
  EXPECT_EQ(w.ShadowBottom, (platform::Rect{21, 15, 62, 15}));
  EXPECT_EQ(Row(s, 6, 19, 60), "╔" + Repeat("═", 12) + "  Регистрация " + Repeat("═", 14) + "╗");
  EXPECT_EQ(Row(s, 14, 19, 60), "╚" + Repeat("═", 40) + "╝");
  for (int row = 7; row <= 13; ++row) {
    EXPECT_EQ(Row(s, row, 19, 19), "║");
    EXPECT_EQ(Row(s, row, 60, 60), "║");
    EXPECT_EQ(AttrAt(s, 19, row), 0x74);  // red on light grey
    EXPECT_EQ(AttrAt(s, 30, row), 0x70);  // interior black on light grey
  }
  // Shadow: black blanks; the cells beside it keep what was there.
  for (int row = 7; row <= 14; ++row)
    for (int column : {61, 62}) EXPECT_EQ(s.At(column, row), (platform::Cell{' ', 0x0F}));
  for (int column = 21; column <= 62; ++column) EXPECT_EQ(s.At(column, 15), (platform::Cell{' ', 0x0F}));
  EXPECT_EQ(s.At(19, 15), before.At(19, 15));
  EXPECT_EQ(s.At(20, 15), before.At(20, 15));
  EXPECT_EQ(s.At(61, 6), before.At(61, 6));
  EXPECT_EQ(s.At(63, 7), before.At(63, 7));
  // The console is left on the interior, cursor home, black on grey.
  EXPECT_EQ(s.window, (platform::Rect{20, 7, 59, 13}));
  EXPECT_EQ(s.cursor_x, 1);
  EXPECT_EQ(s.attr, 0x70);
}

std::string TopLine(int inner_width, const std::string& title_utf8, int* title_length = nullptr) {
  TextWindow w;
  std::string line;
  RunWithKeys(Enter(3), [&] {
    tui::InitWindow(w, 10, 5, 10 + inner_width - 1, 8, 7, 0);
    tui::SetFrame(w, 1, 4, core::Utf8ToCp866(title_utf8));
    tui::SetTextWindow(1, 1, 80, 25);
    tui::ClearWindow();
    tui::OpenWindow(w);
    line = doubles::RowText(tui::Screen(), 4, 9, 10 + inner_width);
  });
  if (title_length) *title_length = w.TitleLength;
  return line;
}

TEST(TextWindow, TitleThatJustFits) {
  // Inner width 10.  Width - 4: no line left of the blanks, one right.
  EXPECT_EQ(TopLine(10, "abcdef"), "┌  abcdef ─┐");
  // Width - 3: one blank on each side keeps the line as wide as the frame.
  EXPECT_EQ(TopLine(10, "abcdefg"), "┌ abcdefg ─┐");
  int length = -1;
  // Width - 2: the title is dropped.
  EXPECT_EQ(TopLine(10, "abcdefgh", &length), "┌──────────┐");
  EXPECT_EQ(length, 0);
  EXPECT_EQ(TopLine(10, ""), "┌──────────┐");
}

TEST(TextWindow, TitleTooLongIsReportedAndWaitsForEnter) {
  auto result = RunWithKeys(Enter(), [&] {
    TextWindow w;
    tui::SetTextWindow(1, 1, 80, 25);
    tui::ClearWindow();
    tui::InitWindow(w, 10, 5, 19, 8, 7, 0);
    tui::SetFrame(w, 1, 4, "abcdefgh");
  });
  ASSERT_EQ(result.screens.size(), 1u);
  EXPECT_TRUE(Row(result.screens[0], 1).starts_with("Не поместился заголовок : "));
  EXPECT_EQ(Row(result.screens[0], 2, 1, 8), "abcdefgh");
  EXPECT_EQ(Row(result.screens[0], 3, 1, 29), "Для продолжения нажмите ENTER");
}

TEST(TextWindow, FrameFittingMovesTheWindowAfterTellingTheUser) {
  TextWindow w;
  auto result = RunWithKeys(Enter(), [&] {
    tui::SetTextWindow(1, 1, 80, 25);
    tui::ClearWindow();
    tui::InitWindow(w, 1, 5, 30, 8, 7, 0);
    tui::SetFrame(w, 1, 4, "");
  });
  ASSERT_TRUE(result.finished);
  ASSERT_EQ(result.screens.size(), 1u);
  EXPECT_EQ(Row(result.screens[0], 1, 1, 45), "Изменены размеры окна из-за рамки  2  5 30  8");
  EXPECT_EQ(Row(result.screens[0], 2, 1, 29), "Для продолжения нажмите ENTER");
  EXPECT_EQ(w.X1, 2);
  EXPECT_EQ(w.FrameRect, (platform::Rect{1, 4, 31, 9}));
}

TEST(TextWindow, ShadowFitting) {
  struct Case {
    int x2, y2;
    int expect_x2, expect_y2;
    bool message;
  } cases[] = {
      {76, 10, 75, 10, true},   // shadow would end on column 79
      {77, 10, 77, 10, false},  // shadow fills columns 79-80
      {40, 23, 40, 22, true},   // shadow would be on row 25
      {40, 22, 40, 22, false},
  };
  for (const auto& c : cases) {
    TextWindow w;
    auto result = RunWithKeys(Enter(3), [&] {
      tui::SetTextWindow(1, 1, 80, 25);
      tui::ClearWindow();
      tui::InitWindow(w, 10, 5, c.x2, c.y2, 7, 0);
      tui::SetFrame(w, 1, 4, "");
      tui::SetShadow(w, 0);
    });
    EXPECT_EQ(w.X2, c.expect_x2) << c.x2;
    EXPECT_EQ(w.Y2, c.expect_y2) << c.y2;
    EXPECT_EQ(w.FrameRect.x2, c.expect_x2 + 1);
    EXPECT_EQ(result.screens.size(), c.message ? 1u : 0u) << c.x2 << "," << c.y2;
    if (c.message) {
      EXPECT_TRUE(Row(result.screens[0], 1)
                      .starts_with(std::string("Изменены размеры окна из-за тени: 10  5") +
                                   (c.x2 == 76 ? " 75 10" : " 40 22") + "стещ. =1"));
    }
  }
}

TEST(TextWindow, FrameStylesOneAndThreeSingleOthersDouble) {
  for (auto [style, corner] : {std::pair{1, "┌"}, {3, "┌"}, {2, "╔"}, {4, "╔"}, {7, "╔"}}) {
    auto result = RunWithKeys({}, [&, style = style] {
      TextWindow w;
      tui::InitWindow(w, 10, 5, 20, 8, 7, 0);
      tui::SetFrame(w, style, 4, "");
      tui::OpenWindow(w);
    });
    EXPECT_EQ(Row(result.final_screen, 4, 9, 9), corner) << style;
  }
}

TEST(TextWindow, ClosingInReverseOrderRestoresTheScreenExactly) {
  platform::ScreenBuffer before;
  auto result = RunWithKeys({}, [&] {
    PaintPattern();
    before = tui::Screen();
    TextWindow a, b, never_opened;
    tui::InitWindow(a, 10, 5, 40, 15, 7, 0);
    tui::SetFrame(a, 2, 4, "A");
    tui::SetShadow(a, 0);
    tui::OpenWindow(a);
    tui::WriteText("inside a");
    platform::ScreenBuffer with_a = tui::Screen();
    tui::InitWindow(b, 30, 10, 60, 20, 4, 15);
    tui::SetFrame(b, 1, 15, "");
    tui::SetShadow(b, 0);
    tui::OpenWindow(b);
    tui::CloseWindow(b);
    EXPECT_EQ(tui::Screen().cells, with_a.cells);
    tui::CloseWindow(never_opened);
    EXPECT_EQ(tui::Screen().cells, with_a.cells);
    tui::CloseWindow(a);
    tui::CloseWindow(a);  // a second close changes nothing
  });
  EXPECT_EQ(result.final_screen.cells, before.cells);
}

TEST(DirectAccess, PutTextCutsAtTheEdgeAndIgnoresPositionsOutside) {
  auto result = RunWithKeys({}, [&] {
    tui::SetTextWindow(11, 3, 15, 4);
    tui::PutText(3, 1, "abcdef", 0x1E);
    tui::PutText(6, 1, "x", 0x1E);
    tui::PutText(1, 3, "y", 0x1E);
    tui::PutChars(1, 2, 0, 'z', 0x1E);
    tui::PutChars(4, 2, 9, 'q', 0x1E);
  });
  EXPECT_EQ(Row(result.final_screen, 3, 10, 16), "   abc ");
  EXPECT_EQ(Row(result.final_screen, 4, 10, 16), "    qq ");
  EXPECT_EQ(Row(result.final_screen, 5, 10, 16), "       ");
  EXPECT_EQ(result.final_screen.cursor_x, 1);
}

TEST(DirectAccess, WindowStateRoundTrip) {
  tui::WindowState saved;
  auto result = RunWithKeys({}, [&] {
    tui::SetTextWindow(5, 5, 20, 10);
    tui::MoveCursor(3, 4);
    tui::SetAttribute(0x1E);
    saved = tui::SaveWindowState();
    tui::SetTextWindow(1, 1, 80, 25);
    tui::SetAttribute(0x07);
    tui::RestoreWindowState(saved);
  });
  EXPECT_EQ(result.final_screen.window, (platform::Rect{5, 5, 20, 10}));
  EXPECT_EQ(result.final_screen.cursor_x, 3);
  EXPECT_EQ(result.final_screen.cursor_y, 4);
  EXPECT_EQ(result.final_screen.attr, 0x1E);
}

TEST(DirectAccess, WriteCenteredTruncatesTheHalf) {
  auto result = RunWithKeys({}, [&] {
    tui::SetTextWindow(1, 1, 80, 25);
    tui::WriteCentered(2, 1, 10, "abc");  // (10 - 3) div 2 + 2 = 5
  });
  EXPECT_EQ(Row(result.final_screen, 1, 1, 8), "    abc ");
}

TEST(ScreenPanel, OpenAndCloseLeaveTheAreaClearedInGreyAndThePreviousState) {
  auto result = RunWithKeys({}, [&] {
    PaintPattern();
    tui::SetTextWindow(3, 3, 9, 9);
    tui::MoveCursor(2, 2);
    tui::SetAttribute(0x1E);
    tui::ScreenPanel p;
    tui::OpenPanel(p, 1, 1, 20, 10, "Title", 0x74, 0x70, 2);
    EXPECT_EQ(tui::CurrentWindow(), (platform::Rect{2, 2, 19, 9}));
    EXPECT_EQ(doubles::RowText(tui::Screen(), 1, 1, 20), "╔══════Title═══════╗");
    tui::WriteText("help text");
    tui::ClosePanel(p);
  });
  const auto& s = result.final_screen;
  EXPECT_EQ(Row(s, 1, 1, 20), std::string(20, ' '));
  EXPECT_EQ(Row(s, 5, 1, 20), std::string(20, ' '));
  EXPECT_EQ(AttrAt(s, 1, 1) & 0x70, 0x70);
  EXPECT_EQ(s.window, (platform::Rect{3, 3, 9, 9}));
  EXPECT_EQ(s.cursor_x, 2);
  EXPECT_EQ(s.attr, 0x1E);
}

}  // namespace
