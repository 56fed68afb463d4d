// The Windows console device's pure parts, under wine: the keys of console
// input events, the cells as the console shows them, the words of a console
// too small.
#include "platform/windows/console.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/graphics/text.h"

namespace {

using platform::ConsoleKeyEvent;
using platform::Key;
using platform::KeyOfConsoleEvent;
namespace scan = platform::scan;

TEST(WindowsConsoleKeys, EachPressedKeyGivesThePcKeyboardsCodes) {
  const struct {
    ConsoleKeyEvent event;
    Key key;
  } cases[] = {
      {{VK_UP, 0}, {0, scan::kUp}},
      {{VK_DOWN, 0}, {0, scan::kDown}},
      {{VK_LEFT, 0}, {0, scan::kLeft}},
      {{VK_RIGHT, 0}, {0, scan::kRight}},
      {{VK_PRIOR, 0}, {0, scan::kPgUp}},
      {{VK_NEXT, 0}, {0, scan::kPgDn}},
      {{VK_HOME, 0}, {0, scan::kHome}},
      {{VK_END, 0}, {0, scan::kEnd}},
      {{VK_INSERT, 0}, {0, scan::kInsert}},
      {{VK_DELETE, 0x7F}, {0, scan::kDelete}},  // whatever character comes with it
      {{VK_F1, 0}, {0, scan::kF1}},
      {{VK_F10, 0}, {0, scan::kF1 + 9}},
      {{VK_ESCAPE, 0x1B}, {platform::kEsc, 0}},
      {{VK_RETURN, u'\r'}, {platform::kEnter, 0}},
      {{VK_BACK, 8}, {platform::kBackspace, 0}},
      {{VK_TAB, u'\t'}, {9, 0}},
      {{'A', u'a'}, {'a', 0}},
      {{'5', u'%', SHIFT_PRESSED}, {'%', 0}},
      {{0xBA, u'Ж'}, {0x86, 0}},  // Cyrillic in CP866
      {{0xDE, u'э'}, {0xED, 0}},
      {{0, u'ё'}, {0xF1, 0}},  // a character without a key of its own (a paste)
  };
  for (const auto& c : cases) {
    const auto key = KeyOfConsoleEvent(c.event);
    ASSERT_TRUE(key) << c.event.virtual_key;
    EXPECT_EQ(*key, c.key) << c.event.virtual_key << " " << static_cast<int>(c.event.character);
  }
}

TEST(WindowsConsoleKeys, KeysWithoutACodeGiveNothing) {
  const ConsoleKeyEvent cases[] = {
      {VK_SHIFT, 0, SHIFT_PRESSED},  // a modifier alone
      {VK_CONTROL, 0, LEFT_CTRL_PRESSED},
      {VK_F11, 0},
      {0, 0},                              // a terminal sequence the console did not know
      {'A', 1, LEFT_CTRL_PRESSED},         // Ctrl+A
      {0, u'€'},                           // no CP866 code
      {0, static_cast<char16_t>(0xD83D)},  // half of a character beyond the BMP
  };
  for (const auto& c : cases)
    EXPECT_FALSE(KeyOfConsoleEvent(c)) << c.virtual_key << " " << static_cast<int>(c.character);
}

TEST(WindowsConsoleCells, Cp866GlyphsInUtf16WithTheTextAttributes) {
  const struct {
    platform::Cell cell;
    char16_t glyph;
    std::uint16_t attributes;
  } cases[] = {
      {{0xC9, 0x1F}, u'╔', 0x1F},  // box drawing, white on blue
      {{0xCD, 0x1F}, u'═', 0x1F}, {{0xB2, 0x17}, u'▓', 0x17},
      {{0xDB, 0x70}, u'█', 0x70}, {{0x80, 0x4E}, u'А', 0x4E},  // Cyrillic, yellow on red
      {{0xEF, 0x07}, u'я', 0x07}, {{0xFC, 0x0F}, u'№', 0x0F},
      {{'A', 0xCE}, u'A', 0x4E},  // blinking: no such thing on a console, the colours stay
  };
  for (const auto& c : cases) {
    const platform::ConsoleCell got = platform::ConsoleCellOf(c.cell);
    EXPECT_EQ(static_cast<int>(got.glyph), static_cast<int>(c.glyph)) << static_cast<int>(c.cell.ch);
    EXPECT_EQ(got.attributes, c.attributes) << static_cast<int>(c.cell.ch);
  }
}

std::u16string WithoutSpaces(const std::u16string& text) {
  std::u16string out;
  for (char16_t ch : text)
    if (ch != u' ') out += ch;
  return out;
}

// The words a console smaller than 80x25 shows: on one row where they fit,
// else wrapped at the spaces, and cut where one word is longer than a row.
TEST(WindowsConsoleCells, TooSmallWordsWrapToTheWidth) {
  auto words = [](const std::u16string& columns) {
    return u"Окно терминала слишком мало: нужно 80\u00D725, сейчас " + columns + u"\u00D710. Увеличьте окно.";
  };
  EXPECT_EQ(platform::TooSmallRows(79, 10), std::vector<std::u16string>{words(u"79")});
  const struct {
    int width;
    std::u16string digits;
  } cases[] = {{40, u"40"}, {12, u"12"}, {5, u"5"}, {1, u"1"}};
  for (const auto& c : cases) {
    const auto rows = platform::TooSmallRows(c.width, 10);
    EXPECT_GT(rows.size(), 1u);
    std::u16string joined;
    for (const auto& row : rows) {
      EXPECT_LE(row.size(), static_cast<std::size_t>(c.width)) << c.width;
      EXPECT_FALSE(row.empty());
      joined += row;
    }
    EXPECT_EQ(WithoutSpaces(joined), WithoutSpaces(words(c.digits))) << c.width;
  }
  EXPECT_FALSE(platform::TooSmallRows(0, 0).empty());  // no width at all: one column
}

// The text rendering of a picture as the console shows it: each cell's
// glyph and colours as the rendering has them, braille and texts alike, the
// caption on row 25 one cell short of the width.
TEST(WindowsConsoleCells, ATextPictureComesOutAsItsCells) {
  platform::TextPicture picture;
  for (int row = 1; row <= platform::kTextPictureRows; ++row)
    for (int column = 1; column <= platform::kScreenColumns; ++column)
      picture.At(column, row) = {static_cast<char32_t>(platform::kBrailleBlank + (row * 7 + column) % 256),
                                 (row + column) % 16, row % 8 == 0 ? 8 + row / 8 : row % 8};
  const std::u32string title = U"Se, дБ";
  for (std::size_t k = 0; k < title.size(); ++k) picture.At(3 + static_cast<int>(k), 1) = {title[k], 14, 1};
  for (int column = 1; column <= platform::kScreenColumns; ++column) picture.At(column, 25) = {U'Ж', 0, 7};

  platform::TerminalText console(platform::kScreenColumns, platform::kScreenRows);
  console.Write("\033[?25l\033[H\033[2J");
  console.Write(platform::TextPictureBytes(picture, {platform::kScreenColumns, platform::kScreenRows}));
  console.Write("\033[0m");
  for (int row = 1; row <= platform::kScreenRows; ++row)
    for (int column = 1; column <= platform::kScreenColumns; ++column) {
      const platform::ConsoleCell got = console.cells[(row - 1) * platform::kScreenColumns + (column - 1)];
      if (row == platform::kScreenRows && column == platform::kScreenColumns) {
        EXPECT_EQ(got, (platform::ConsoleCell{u' ', 0x07}));  // nothing scrolls
        continue;
      }
      const platform::TextPictureCell& cell = picture.At(column, row);
      EXPECT_EQ(static_cast<char32_t>(got.glyph), cell.glyph) << column << "," << row;
      EXPECT_EQ(got.attributes, cell.fg | cell.bg << 4) << column << "," << row;
    }
}

}  // namespace
