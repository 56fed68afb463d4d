/*
 * Checks the text pager, the help viewer and the marked lines the help is written in, by feeding
 * keys and comparing whole pages of the screen. Files of numbered lines let a page be predicted
 * from its first line alone, and the helpers ExpectPage, ExpectLines and ExpectHelpPage do that
 * for the different layouts. Larger and failing texts come from in-memory sources that the pager
 * reads by offset, which also count the bytes asked for. Screens are recorded before each key, so
 * the one at index i shows the effect of the first i keys.
 */
#include "tui/pager.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "core/cp866.h"
#include "core/data_files.h"
#include "core/text_file.h"
#include "support/session.h"
#include "tui/console.h"
#include "tui/help_viewer.h"
#include "tui/menu.h"
#include "tui/window.h"

namespace {

using namespace testing_support;

// These are scan codes of extended keys. Read as characters the same numbers are capitals: 73 is
// 'I', 81 'Q', 75 'K' and 77 'M', and likewise 72 'H' and 80 'P' for Up and Down. The pager takes
// those six letters as the keys, but not 71 'G' and 79 'O', and the help viewer is expected to
// ignore letters.
constexpr std::uint8_t kPgUp = 73, kPgDn = 81, kHome = 71, kEnd = 79, kLeft = 75, kRight = 77;

Keys Times(const Keys& keys, int n) {
  Keys out;
  for (int i = 0; i < n; ++i) out = out + keys;
  return out;
}

// Pads by glyphs, not bytes, since the expected rows are UTF-8. CP866 has one byte per character,
// so the converted length is the number of columns: "Строка 001" is 16 bytes but 10 columns, and
// padding it to 77 adds 67 blanks. Text already as wide as `width` comes back unchanged.
std::string Pad(std::string_view utf8, std::size_t width) {
  std::string out(utf8);
  std::size_t glyphs = core::Utf8ToCp866(utf8).size();
  if (glyphs < width) out.append(width - glyphs, ' ');
  return out;
}

// Up to 999 the line is 10 characters, so it takes 12 bytes in a CP866 file with its CR LF; the
// read-error test computes offsets from that width.
std::string LineText(int n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "Строка %03d", n);
  return buf;
}

// A CP866 file of numbered lines with CR LF ends.
std::string NumberedFile(int count) {
  std::string bytes;
  for (int n = 1; n <= count; ++n) bytes += core::Utf8ToCp866(LineText(n)) + "\r\n";
  return bytes;
}

// ---------------------------------------------------------------------------
// Pager: the window's interior is columns 2-78, rows 2-23; page line i is on
// screen row i + 1.

// Rows 2-23 show lines top ... top + 20 of a file of `count` lines, then blanks.
void ExpectPage(const platform::ScreenBuffer& s, int top, int count, const std::string& name) {
  for (int row = 2; row <= 23; ++row) {
    // Row 2 shows line `top`, so row 22 shows top + 20. Row 23 must stay blank even when the file
    // goes on, because a page is 21 lines in a window of 22 rows.
    int n = top + row - 2;
    std::string expected = (row <= 22 && n <= count) ? LineText(n) : "";
    EXPECT_EQ(Row(s, row, 2, 78), Pad(expected, 77)) << name << ", row " << row;
  }
}

SessionResult RunPager(int count, const Keys& keys) {
  TempDir dir;
  dir.Write("report.txt", NumberedFile(count));
  // The Esc added here closes the pager, so a script of k keys gives k + 1 screens and the last
  // one is the state after the caller's keys. The folder lives until the run is over, since the
  // file is opened by its relative name.
  return RunWithKeys(keys + Esc(), [] { tui::ShowTextFile("report.txt", "ВЫВОД РЕЗУЛЬТАТОВ РАСЧЕТА"_cp); });
}

TEST(Pager, PagesThroughAThirtyLineReport) {
  auto result = RunPager(30, Ext(kPgDn) + Ext(kPgDn) + Ext(kPgUp));
  ASSERT_TRUE(result.finished);
  ASSERT_EQ(result.screens.size(), 4u);
  ExpectPage(result.screens[0], 1, 30, "opened");
  ExpectPage(result.screens[1], 21, 30, "PgDn");
  EXPECT_EQ(result.screens[2].cells, result.screens[1].cells) << "a further PgDn changes nothing";
  ExpectPage(result.screens[3], 1, 30, "PgUp");
  EXPECT_EQ(result.screens[3].cells, result.screens[0].cells);
}

struct PagingCase {
  const char* name;
  int lines;
  Keys keys;
  int top;                  // the first line shown
  // The cursor starts on the row after the last line shown: row 22 under a full page of 21 lines,
  // row 2 under a file of one line.
  int cursor_x, cursor_y;   // window-relative, after the keys
};

TEST(Pager, KeysMoveThePageAndTheFreeCursor) {
  // PgDn and PgUp move by 20 lines, keeping one line in view. PgDn acts while a line lies below
  // the page: with 50 lines the top goes 1, 21, 41 and stays, and from End's top of 50 - 20 = 30
  // it does nothing. Up and Down move the cursor and scroll only on arriving at row 1 or row 22.
  // So Up then Down goes from row 22 to 21 and back and scrolls one line, and more Downs change
  // nothing. Such scrolling stops with the last line on top, from where End returns to a full
  // page.
  const PagingCase cases[] = {
      {"opened: cursor below the last line", 50, {}, 1, 1, 22},
      {"one-line file", 1, {}, 1, 1, 2},
      {"one-line file: paging changes nothing", 1, Ext(kPgDn) + Ext(kPgUp) + Type("QI"), 1, 1, 2},
      {"PgDn: the old bottom line on top", 50, Ext(kPgDn), 21, 1, 22},
      {"PgDn twice", 50, Ext(kPgDn) + Ext(kPgDn), 41, 1, 22},
      {"PgDn stops short of a page past the end", 50, Times(Ext(kPgDn), 3), 41, 1, 22},
      {"PgUp after PgDn", 50, Ext(kPgDn) + Ext(kPgUp), 1, 1, 22},
      {"PgUp clamps at the first line", 50, Ext(kPgDn) + Up(10) + Ext(kPgUp), 1, 1, 12},
      {"capital Q pages forward", 50, Type("Q"), 21, 1, 22},
      {"capital I pages back", 50, Type("QI"), 1, 1, 22},
      {"lower-case q is no key", 50, Type("q"), 1, 1, 22},
      {"capital H and P move the cursor", 50, Type("HHP"), 1, 1, 21},
      {"capital K and M move the cursor", 50, Up() + Type("MMK"), 1, 2, 21},
      {"Down below a full page does nothing", 50, Down(3), 1, 1, 22},
      {"Down onto the last row scrolls one line", 50, Up() + Down(), 2, 1, 22},
      {"Down scrolls only on reaching the last row", 50, Up() + Down(3), 2, 1, 22},
      {"scrolling resets the column", 50, Up() + Times(Ext(kRight), 5) + Down(), 2, 1, 22},
      {"Up onto row 1 scrolls back one line", 50, Ext(kPgDn) + Up(21), 20, 1, 1},
      {"Up on row 1 does nothing more", 50, Ext(kPgDn) + Up(25), 20, 1, 1},
      {"Up onto row 1 on the first page", 50, Up(21), 1, 1, 1},
      {"Down without Up after a page does nothing", 30, Ext(kPgDn) + Down(13), 21, 1, 22},
      {"Up and Down scroll one line each time", 30, Ext(kPgDn) + Times(Up() + Down(), 9), 30, 1, 22},
      {"no scrolling past the last line", 30, Ext(kPgDn) + Times(Up() + Down(), 12), 30, 1, 22},
      {"Left stops at column 1", 50, Times(Ext(kLeft), 3), 1, 1, 22},
      {"Right stops at the last column", 50, Up() + Times(Ext(kRight), 100), 1, 77, 21},
      {"End: the page that ends with the last line", 50, Ext(kEnd), 30, 1, 22},
      {"End keeps the cursor where it was", 50, Up(4) + Ext(kEnd), 30, 1, 18},
      {"End twice", 50, Ext(kEnd) + Ext(kEnd), 30, 1, 22},
      {"End then PgUp", 50, Ext(kEnd) + Ext(kPgUp), 10, 1, 22},
      {"End then PgDn changes nothing", 50, Ext(kEnd) + Ext(kPgDn), 30, 1, 22},
      {"End after scrolling to the last line shows a full page", 30,
       Ext(kPgDn) + Times(Up() + Down(), 12) + Ext(kEnd), 10, 1, 22},
      {"End on a short file changes nothing", 5, Ext(kEnd), 1, 1, 6},
      {"End on a page-long file changes nothing", 21, Ext(kEnd), 1, 1, 22},
      {"Home after End", 50, Ext(kEnd) + Ext(kHome), 1, 1, 22},
      {"Home one line down scrolls back", 50, Up() + Down() + Ext(kHome), 1, 1, 22},
      {"Home on the first page changes nothing", 50, Up(3) + Ext(kHome), 1, 1, 19},
      {"capital G and O are no keys", 50, Type("GO"), 1, 1, 22},
  };
  for (const auto& c : cases) {
    auto result = RunPager(c.lines, c.keys);
    ASSERT_TRUE(result.finished) << c.name;
    const auto& s = result.screens.back();  // waiting for the Esc
    ExpectPage(s, c.top, c.lines, c.name);
    EXPECT_EQ(s.window, (platform::Rect{2, 2, 78, 23})) << c.name;
    EXPECT_EQ(s.cursor_x, c.cursor_x) << c.name;
    EXPECT_EQ(s.cursor_y, c.cursor_y) << c.name;
  }
}

TEST(Pager, WindowLegendAndClosing) {
  TempDir dir;
  dir.Write("r.txt", NumberedFile(3));
  platform::ScreenBuffer before;
  auto result = RunWithKeys(Esc(), [&] {
    tui::SetTextWindow(1, 1, 80, 25);
    // A pattern the pager does not draw itself, so that restored cells and the untouched column 80
    // can be told from cleared ones.
    tui::FillArea(0xB2, 0x03);
    before = tui::Screen();
    tui::ShowTextFile("r.txt", "ВЫВОД РЕЗУЛЬТАТОВ РАСЧЕТА"_cp);
  });
  ASSERT_TRUE(result.finished);
  const auto& s = result.screens[0];
  // Single white frame on columns 1-79, rows 1-24, with the title.
  EXPECT_EQ(Row(s, 1, 1, 1), "┌");
  EXPECT_EQ(Row(s, 1, 79, 79), "┐");
  // The bottom frame is a corner, 77 strokes and a corner: 79 columns.
  EXPECT_EQ(Row(s, 24, 1, 79), "└" + [] { std::string l; for (int i = 0; i < 77; ++i) l += "─"; return l; }() + "┘");
  EXPECT_NE(Row(s, 1).find("  ВЫВОД РЕЗУЛЬТАТОВ РАСЧЕТА "), std::string::npos);
  EXPECT_EQ(AttrAt(s, 1, 1), 0x1F);
  EXPECT_EQ(AttrAt(s, 2, 2), 0x1E);  // yellow text on blue
  EXPECT_EQ(Row(s, 2, 2, 11), "Строка 001");
  EXPECT_EQ(Row(s, 1, 80, 80), "▓");  // column 80 keeps what was there
  // The legend on row 25.
  EXPECT_EQ(Row(s, 25), Pad("      ESC - конец   PageUp - страница вперед   Pagedown - страница назад ", 80));
  // The columns are the edges of the coloured parts. ESC stands in columns 7-9, PageUp in 21-26
  // and Pagedown in 48-55, red on grey (0x74); the column just after each is back to black on grey
  // (0x70). Column 1 shows that the leading blanks are red too.
  const std::pair<int, std::uint8_t> colours[] = {{1, 0x74}, {7, 0x74}, {9, 0x74}, {10, 0x70},
                                                  {21, 0x74}, {26, 0x74}, {27, 0x70}, {48, 0x74},
                                                  {55, 0x74}, {56, 0x70}, {73, 0x70}};
  for (auto [column, attr] : colours) EXPECT_EQ(AttrAt(s, column, 25), attr) << column;
  // Esc closes the window; the legend stays.
  for (int row = 1; row <= 24; ++row) EXPECT_EQ(result.final_screen.cells[row - 1], before.cells[row - 1]) << row;
  EXPECT_EQ(Row(result.final_screen, 25), Row(s, 25));
}

TEST(Pager, LongLinesAreCutAtTheWindowEdge) {
  TempDir dir;
  // The lengths lie around the window's width of 77: one far beyond it, one that fills the row
  // exactly, one a column short. The exact fit matters most, because a line end written after a
  // full row could leave an empty row; "end" on screen row 5 shows that it does not.
  std::string file = std::string(200, 'a') + "\r\n" + std::string(77, 'b') + "\r\n" + std::string(76, 'c') +
                     "\r\nend\r\n";
  dir.Write("long.txt", file);
  auto result = RunWithKeys(Esc(), [] { tui::ShowTextFile("long.txt", "T"); });
  ASSERT_TRUE(result.finished);
  const auto& s = result.screens[0];
  EXPECT_EQ(Row(s, 2, 2, 79), std::string(77, 'a') + "│");
  EXPECT_EQ(Row(s, 3, 2, 78), std::string(77, 'b'));
  EXPECT_EQ(Row(s, 4, 2, 78), std::string(76, 'c') + " ");
  EXPECT_EQ(Row(s, 5, 2, 5), "end ");
  EXPECT_EQ(s.cursor_y, 5);  // below the last line, no blank row in between
}

TEST(Pager, MissingFileSaysSoAndEscLeaves) {
  TempDir dir;
  auto result = RunWithKeys(Ext(kPgDn) + Down() + Esc(), [] { tui::ShowTextFile("nothing.txt", "T"); });
  ASSERT_TRUE(result.finished);
  EXPECT_EQ(result.keys_left, 0u);
  const auto& s = result.screens[0];
  EXPECT_EQ(Row(s, 2, 2, 78), Pad("File not exits", 77));
  for (int row = 3; row <= 23; ++row) EXPECT_EQ(Row(s, row, 2, 78), std::string(77, ' ')) << row;
  // The third screen comes after PgDn and Down, so neither key changed the message page.
  EXPECT_EQ(result.screens[2].cells, s.cells);
}

TEST(Pager, EmptyFileShowsAnEmptyWindow) {
  TempDir dir;
  dir.Write("empty.txt", "");
  auto result = RunWithKeys(Ext(kPgDn) + Ext(kPgUp) + Up() + Esc(), [] { tui::ShowTextFile("empty.txt", "T"); });
  ASSERT_TRUE(result.finished);
  // Screen 3 is the one waiting for Esc, after PgDn, PgUp and Up on a text without lines.
  for (int row = 2; row <= 23; ++row) EXPECT_EQ(Row(result.screens[3], row, 2, 78), std::string(77, ' ')) << row;
}

TEST(Pager, AFolderCannotBeShown) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "folder");
  auto result = RunWithKeys(Ext(kEnd) + Esc(), [] { tui::ShowTextFile("folder", "T"); });
  ASSERT_TRUE(result.finished);
  // A folder is reported with the same words as a missing file, unlike the special files in the
  // next test.
  EXPECT_EQ(Row(result.screens[0], 2, 2, 78), Pad("File not exits", 77));
}

// A results file swapped for a FIFO or a link to a device is never read (a
// FIFO would wait for a writer for ever, /dev/zero never ends): the red box
// tells what it is, Space leaves, and no pager is shown.
TEST(Pager, AFifoOrADeviceInPlaceOfTheFileIsToldInTheRedBox) {
  TempDir dir;
  // The relative names land in the temporary folder because TempDir has made it the current
  // directory.
  ASSERT_EQ(::mkfifo("fifo.res", 0600), 0);
  ASSERT_EQ(::symlink("/dev/zero", "zero.res"), 0);
  const std::pair<const char*, core::NameKind> cases[] = {{"fifo.res", core::NameKind::kFifo},
                                                          {"zero.res", core::NameKind::kDevice}};
  for (const auto& [file, kind] : cases) {
    const std::string name = file;
    auto result = RunWithKeys(Space(), [&] { tui::ShowTextFile(name, "T"); });
    ASSERT_TRUE(result.finished) << file;
    // One screen means one wait for a key: the box took the Space and no pager asked for another.
    ASSERT_EQ(result.screens.size(), 1u) << file;
    const auto& s = result.screens[0];
    EXPECT_TRUE(Shows(s, "Файл не удалось прочитать:")) << file;
    EXPECT_TRUE(Shows(s, file)) << file;
    EXPECT_TRUE(Shows(s, core::Cp866ToUtf8(core::DescribeKind(kind)))) << file;
  }
}

// Bytes for the viewer from memory, failing (EIO) from byte `bad` on and
// counting what was asked for.
class BytesSource final : public tui::TextSource {
 public:
  // The failing range is [bad, bad_end). Both default to the largest 64-bit value, so a source
  // given neither does not fail, and one given `bad` alone fails from there to its end.
  explicit BytesSource(std::string bytes, std::uint64_t bad = ~std::uint64_t{0}, std::uint64_t bad_end = ~std::uint64_t{0})
      : bytes_(std::move(bytes)), bad_(bad), bad_end_(bad_end) {}
  // Follows the manner of a system read: -1 with errno set on failure, 0 at the end, otherwise the
  // number of bytes copied, which may be fewer than asked. With bad at 70000, a read of 4096 bytes
  // at 69990 returns 10, and the next one, at 70000, fails.
  long ReadAt(std::uint64_t offset, char* buffer, std::size_t count) override {
    if (offset >= bad_ && offset < bad_end_) {
      errno = EIO;
      return -1;
    }
    if (offset >= bytes_.size()) return 0;
    std::uint64_t end = std::min<std::uint64_t>(bytes_.size(), offset + count);
    if (offset < bad_) end = std::min(end, bad_);  // a short read up to the bad bytes
    std::memcpy(buffer, bytes_.data() + offset, end - offset);
    read_ += end - offset;
    return static_cast<long>(end - offset);
  }
  std::uint64_t Size() const { return bytes_.size(); }
  std::uint64_t BytesRead() const { return read_; }

 private:
  std::string bytes_;
  std::uint64_t bad_, bad_end_;
  std::uint64_t read_ = 0;
};

// Window rows 1-22 hold `lines` (UTF-8) from index top on, then blanks.
void ExpectLines(const platform::ScreenBuffer& s, const std::vector<std::string>& lines, std::size_t top,
                 const std::string& name) {
  // `top` counts from 0 here, while ExpectPage counts lines from 1. The cut at 77 is made in
  // bytes, so a longer line has to be plain ASCII; the Cyrillic lines used here are shorter than
  // that.
  for (int row = 1; row <= 22; ++row) {
    const std::size_t n = top + static_cast<std::size_t>(row) - 1;
    const std::string expected = row <= 21 && n < lines.size() ? lines[n].substr(0, 77) : "";
    EXPECT_EQ(Row(s, row + 1, 2, 78), Pad(expected, 77)) << name << ", row " << row;
  }
}

// A file of many blocks, its lines of any length up to three hundred bytes
// ended at random by LF, CR LF or a lone CR (some of them split across the
// viewer's blocks), the last without a line end: paging down to the end and
// back shows every page as the whole file read at once would.
TEST(Pager, PagesThroughAFileOfManyBlocks) {
  // The fixed seed gives the same file in each run, so a failure can be repeated.
  std::mt19937 random(21);
  std::string bytes;
  const char* const ends[] = {"\n", "\r\n", "\r"};
  while (bytes.size() < 300'000) {
    const std::size_t length = random() % 4 == 0 ? random() % 300 : random() % 60;
    for (std::size_t i = 0; i < length; ++i) bytes += static_cast<char>('a' + random() % 26);
    bytes += ends[random() % 3];
  }
  bytes += "the last line";
  // The expected lines come from splitting the finished bytes, not from the loop above. An empty
  // line ended by LF right after a lone CR joins with it into one CR LF, so counting the lines as
  // they are made could give too many.
  const std::vector<std::string> lines = core::SplitTextLines(bytes);
  // A page is 21 lines, so this index, counted from 0, puts the last line at the bottom.
  const std::size_t last_top = lines.size() - 21;
  std::vector<std::size_t> tops{0};  // PgDn from the start, then PgUp back
  while (tops.back() + 21 < lines.size()) tops.push_back(tops.back() + 20);
  // The number of PgDn presses that reach the last top. The loop below then adds the same tops
  // backwards, without repeating the lowest: tops 0, 20, 40 become 0, 20, 40, 20, 0. Every top is
  // a multiple of 20, so PgUp ends exactly on 0.
  const std::size_t downs = tops.size() - 1;
  for (std::size_t i = downs; i-- > 0;) tops.push_back(tops[i]);
  Keys keys = Times(Ext(kPgDn), static_cast<int>(downs)) + Times(Ext(kPgUp), static_cast<int>(downs)) +
              Ext(kEnd) + Ext(kPgUp) + Up(21) + Ext(kHome) + Esc();
  BytesSource source(bytes);
  auto result = RunWithKeys(keys, [&] { tui::ShowTextSource(source, source.Size(), "T"); });
  ASSERT_TRUE(result.finished);
  // With d PgDns, `tops` has 2d + 1 entries. The script has 2d paging keys, then End, PgUp, 21
  // Ups, Home and Esc, which is 2d + 25 keys and as many screens: 24 more than `tops`.
  ASSERT_EQ(result.screens.size(), tops.size() + 24);
  for (std::size_t i = 0; i < tops.size(); ++i) ExpectLines(result.screens[i], lines, tops[i], "page " + std::to_string(i));
  const std::size_t at = tops.size();
  ExpectLines(result.screens[at], lines, last_top, "End");
  ExpectLines(result.screens[at + 1], lines, last_top - 20, "End, PgUp");
  // The cursor starts on row 22, so the 21st Up reaches row 1 and scrolls back one line.
  ExpectLines(result.screens[at + 22], lines, last_top - 21, "End, PgUp, Up to row 1");
  ExpectLines(result.screens[at + 23], lines, 0, "Home");
}

// Ten million numbered lines of 16 bytes, made as they are read.
class NumberedSource final : public tui::TextSource {
 public:
  static constexpr std::uint64_t kLines = 10'000'000, kWidth = 16;
  long ReadAt(std::uint64_t offset, char* buffer, std::size_t count) override {
    const std::uint64_t size = kLines * kWidth;
    if (offset >= size) return 0;
    // Cuts the request at the end of the text, so that no line past the last one is made up.
    count = static_cast<std::size_t>(std::min<std::uint64_t>(count, size - offset));
    for (std::size_t i = 0; i < count; ++i) buffer[i] = Byte(offset + i);
    read += count;
    return static_cast<long>(count);
  }
  // "line " and ten digits are 15 characters, which with the line feed fill kWidth. A different
  // format would break the arithmetic in Byte and the 15 columns the test compares.
  static std::string Line(std::uint64_t n) {
    char text[32];
    std::snprintf(text, sizeof text, "line %010llu", static_cast<unsigned long long>(n));
    return text;
  }
  static char Byte(std::uint64_t at) {
    const std::uint64_t column = at % kWidth;
    return column == kWidth - 1 ? '\n' : Line(at / kWidth + 1)[column];
  }
  std::uint64_t read = 0;
};

// Ten million lines: the first page, End, PgUp and Home read a few blocks,
// not the file.
TEST(Pager, ALargeFileIsReadOnlyWhereItIsShown) {
  NumberedSource source;
  const auto line = NumberedSource::Line;
  auto result = RunWithKeys(Ext(kEnd) + Ext(kPgUp) + Ext(kHome) + Ext(kPgDn) + Esc(), [&] {
    tui::ShowTextSource(source, NumberedSource::kLines * NumberedSource::kWidth, "T");
  });
  ASSERT_TRUE(result.finished);
  // The first line of each screen in turn: opened, End, PgUp, Home, PgDn. End shows the last 21
  // lines, 9,999,980 to 10,000,000, and PgUp goes 20 back from there.
  const std::uint64_t tops[] = {1, NumberedSource::kLines - 20, NumberedSource::kLines - 40, 1, 21};
  for (std::size_t i = 0; i < std::size(tops); ++i) {
    EXPECT_EQ(Row(result.screens[i], 2, 2, 16), line(tops[i])) << i;
    EXPECT_EQ(Row(result.screens[i], 22, 2, 16), line(tops[i] + 20)) << i;
  }
  EXPECT_EQ(Row(result.screens[1], 23, 2, 16), std::string(15, ' '));
  // Under one mebibyte for five screens, out of a text of 160 million bytes. A viewer that counted
  // the lines from the start to find End would go far over it.
  EXPECT_LT(source.read, 1u << 20);
}

// A read that fails part of the way: the text ends where it failed, the
// lines before it stand (the last one as far as it was read).
TEST(Pager, AReadErrorEndsTheText) {
  std::vector<std::string> lines;
  for (int n = 1; n <= 39; ++n) lines.push_back(LineText(n));
  lines.push_back("Стро");  // line 40 up to the bad bytes
  BytesSource source(NumberedFile(100), 39 * 12 + 4);
  auto result = RunWithKeys(Ext(kPgDn) + Ext(kPgDn) + Ext(kEnd) + Ext(kHome) + Esc(),
                            [&] { tui::ShowTextSource(source, source.Size(), "T"); });
  ASSERT_TRUE(result.finished);
  ExpectLines(result.screens[0], lines, 0, "opened");
  ExpectLines(result.screens[1], lines, 20, "PgDn");
  // The readable text is 40 lines. From index 20 the page already includes the last one, so the
  // second PgDn has nowhere to go, and End goes back to index 40 - 21 = 19.
  EXPECT_EQ(result.screens[2].cells, result.screens[1].cells) << "no page past it";
  ExpectLines(result.screens[3], lines, 19, "End");
  ExpectLines(result.screens[4], lines, 0, "Home");

  // Failing at the first byte: as a file that cannot be read.  Ending before
  // its size (cut short while shown): only empty, not failed.
  BytesSource dead(NumberedFile(3), 0);
  auto none = RunWithKeys(Esc(), [&] { tui::ShowTextSource(dead, dead.Size(), "T"); });
  EXPECT_EQ(Row(none.screens[0], 2, 2, 78), Pad("File not exits", 77));
  // No bytes at all under a stated size of 5000: the first read returns 0, which is an end and not
  // an error, so the window stays empty without the message.
  BytesSource gone("");
  auto empty = RunWithKeys(Ext(kEnd) + Esc(), [&] { tui::ShowTextSource(gone, 5000, "T"); });
  for (int row = 2; row <= 23; ++row) EXPECT_EQ(Row(empty.screens[1], row, 2, 78), std::string(77, ' ')) << row;
  BytesSource short_file(NumberedFile(30));
  auto shorter = RunWithKeys(Ext(kEnd) + Esc(), [&] { tui::ShowTextSource(short_file, short_file.Size() + 70'000, "T"); });
  ExpectPage(shorter.screens[1], 10, 30, "End of a file cut short");

  // Bad bytes met going back from the end: the last page of what lies before
  // them is shown, and paging goes on over it.
  std::string big;
  for (int n = 1; n <= 20000; ++n) big += core::Utf8ToCp866(LineText(n % 1000)) + "\r\n";
  BytesSource holed(big, 70'000, 140'000);  // line 5834 is cut four bytes in
  auto back = RunWithKeys(Ext(kEnd) + Times(Ext(kPgUp), 250) + Ext(kPgDn) + Ext(kHome) + Esc(),
                          [&] { tui::ShowTextSource(holed, holed.Size(), "T"); });
  ASSERT_TRUE(back.finished);
  // One screen before each key: opened is 0, End 1, the PgUps 2 to 251, PgDn 252 and Home 253.
  ASSERT_EQ(back.screens.size(), 254u);
  EXPECT_EQ(Row(back.screens[1], 22, 2, 11), "Строка 000") << "End: line 20000";
  // Searches for the first screen whose bottom line is the cut one, since the key at which the
  // pager meets the bad bytes is not fixed here. The limit of 250 below keeps cut + 1 within the
  // PgUp screens.
  std::size_t cut = 0;
  while (cut < back.screens.size() && Row(back.screens[cut], 22, 2, 78) != Pad("Стро", 77)) ++cut;
  ASSERT_LT(cut, 250u) << "the page before the bad bytes is shown";
  EXPECT_EQ(Row(back.screens[cut], 2, 2, 11), LineText(814));
  EXPECT_EQ(Row(back.screens[cut + 1], 2, 2, 11), LineText(794)) << "PgUp goes on";
  EXPECT_EQ(Row(back.screens[253], 2, 2, 11), LineText(1)) << "Home";
}

TEST(Pager, ShowsLinesFromMemory) {
  std::vector<std::string> lines;
  for (int n = 1; n <= 30; ++n) lines.push_back(core::Utf8ToCp866(LineText(n)));
  lines.push_back(std::string(300, 'z'));
  auto result = RunWithKeys(Ext(kPgDn) + Esc(), [&] { tui::ShowTextLines(lines, "T"); });
  ASSERT_TRUE(result.finished);
  ExpectPage(result.screens[0], 1, 30, "opened");
  EXPECT_EQ(Row(result.screens[1], 2, 2, 11), "Строка 021");
  EXPECT_EQ(Row(result.screens[1], 12, 2, 78), std::string(77, 'z'));
}

// ---------------------------------------------------------------------------
// Help viewer: help line i of the page is on screen row i + 2 from column 4.

void ExpectHelpPage(const platform::ScreenBuffer& s, int first, int count, const std::string& name) {
  for (int row = 3; row <= 22; ++row) {
    // A help page has 20 lines, on rows 3-22, against 21 in the pager. The whole row is compared,
    // so the three blanks on the left and the rest up to column 80 must be clear too.
    int n = first + row - 3;
    std::string expected = n <= count ? LineText(n) : "";
    EXPECT_EQ(Row(s, row), Pad("   " + expected, 80)) << name << ", row " << row;
  }
  EXPECT_EQ(Row(s, 23), std::string(80, ' ')) << name;
}

SessionResult RunHelp(int count, const Keys& keys) {
  TempDir dir;
  dir.Write("tavik.hlp", NumberedFile(count));
  return RunWithKeys(keys + Esc(), [] { tui::ShowHelp("tavik.hlp"); });
}

struct HelpCase {
  const char* name;
  int lines;
  Keys keys;
  int first;  // the first line shown
};

TEST(HelpViewer, KeysMoveTheView) {
  const HelpCase cases[] = {
      {"opened", 100, {}, 1},
      {"End", 100, Ext(kEnd), 81},
      {"End then PgUp", 100, Ext(kEnd) + Ext(kPgUp), 62},
      {"End, PgUp twice", 100, Ext(kEnd) + Times(Ext(kPgUp), 2), 43},
      {"PgUp near the start goes to line 1", 100, Ext(kPgDn) + Ext(kPgUp), 1},
      {"PgDn: the old bottom line on top", 100, Ext(kPgDn), 20},
      {"PgDn stops at the last page", 100, Times(Ext(kPgDn), 6), 81},
      {"Down", 100, Down(), 2},
      {"Down then Up", 100, Down(3) + Up(), 3},
      {"Up on the first page", 100, Up(), 1},
      {"Down on the last page", 100, Ext(kEnd) + Down(), 81},
      {"Home", 100, Ext(kEnd) + Ext(kHome), 1},
      {"more than 100 lines: only 100 read", 150, Ext(kEnd), 81},
      {"short file: paging stays on line 1", 5, Ext(kPgDn) + Ext(kEnd) + Down() + Ext(kPgUp) + Up(), 1},
      {"25 lines: End", 25, Ext(kEnd), 6},
      {"letters are no keys", 100, Type("QPM"), 1},
  };
  for (const auto& c : cases) {
    auto result = RunHelp(c.lines, c.keys);
    ASSERT_TRUE(result.finished) << c.name;
    const auto& s = result.screens.back();
    // The viewer takes the first 100 lines of a longer file, so the expected page is worked out
    // from that count as well.
    ExpectHelpPage(s, c.first, std::min(c.lines, 100), c.name);
    // The cursor waits on screen row 23, blue on blue.
    EXPECT_EQ(s.window, (platform::Rect{1, 23, 80, 24})) << c.name;
    EXPECT_EQ(s.cursor_x, 1) << c.name;
    EXPECT_EQ(s.cursor_y, 1) << c.name;
    EXPECT_EQ(s.attr, 0x11) << c.name;
  }
}

TEST(HelpViewer, LegendsAndColours) {
  auto result = RunHelp(3, {});
  ASSERT_TRUE(result.finished);
  const auto& s = result.screens[0];
  EXPECT_EQ(Row(s, 1), Pad("    ESC - Выход  Управление движением текста стрелки \"вверх\",\"вниз\"", 80));
  EXPECT_EQ(Row(s, 25), Pad("  Home - начало  End - конец  PgUp - страница вперед   PgDn - страница назад ", 80));
  // The first and last columns of the coloured key names, with the column after them to show that
  // the colour ends there. The table for row 25 works the same way.
  const std::pair<int, std::uint8_t> top[] = {{5, 0x74}, {7, 0x74}, {8, 0x70}, {54, 0x70},
                                              {55, 0x74}, {59, 0x74}, {60, 0x70}, {63, 0x74}, {66, 0x74},
                                              {67, 0x70}};
  for (auto [column, attr] : top) EXPECT_EQ(AttrAt(s, column, 1), attr) << "row 1, column " << column;
  const std::pair<int, std::uint8_t> bottom[] = {{3, 0x74}, {6, 0x74}, {7, 0x70}, {18, 0x74},
                                                 {20, 0x74}, {21, 0x70}, {31, 0x74}, {34, 0x74}, {35, 0x70},
                                                 {56, 0x74}, {59, 0x74}, {60, 0x70}, {77, 0x70}};
  for (auto [column, attr] : bottom) EXPECT_EQ(AttrAt(s, column, 25), attr) << "row 25, column " << column;
  for (int row = 2; row <= 24; ++row)
    for (int column : {1, 40, 80}) EXPECT_EQ(AttrAt(s, column, row) & 0x70, 0x10) << row << "," << column;
  EXPECT_EQ(AttrAt(s, 4, 3), 0x1F);  // the text white on blue
}

TEST(HelpViewer, MarkedLineShowsItsColoursWithoutTheMarks) {
  TempDir dir;
  // A mark is '~', two colour digits, one skipped character, the text and a closing '~'. On row 3
  // "Клавиша " takes columns 4-11, so Esc stands in 12-14 in colour 4 on blue, 0x14. Colour 99
  // stands apart: it changes the background too and gives 0x74.
  dir.Write("tavik.hlp", core::Utf8ToCp866("Клавиша ~04 Esc~ выход\r\n~99 ЗАГОЛОВОК~\r\n"));
  auto result = RunWithKeys(Esc(), [] { tui::ShowHelp("tavik.hlp"); });
  ASSERT_TRUE(result.finished);
  const auto& s = result.screens[0];
  EXPECT_EQ(Row(s, 3), Pad("   Клавиша Esc выход", 80));
  EXPECT_EQ(AttrAt(s, 4, 3), 0x1F);
  for (int column = 12; column <= 14; ++column) EXPECT_EQ(AttrAt(s, column, 3), 0x14) << column;
  EXPECT_EQ(AttrAt(s, 15, 3), 0x1F);
  EXPECT_EQ(Row(s, 4), Pad("   ЗАГОЛОВОК", 80));
  EXPECT_EQ(AttrAt(s, 4, 4), 0x74);
  EXPECT_EQ(AttrAt(s, 12, 4), 0x74);
  EXPECT_EQ(AttrAt(s, 13, 4), 0x1F);
}

TEST(HelpViewer, MissingFileIsSaidAndEscRestoresTheCaller) {
  TempDir dir;
  tui::WindowState outer;
  // The red box over the empty viewer waits for no key of its own.
  auto result = RunWithKeys(Ext(kEnd) + Ext(kPgDn) + Down() + Esc(), [&] {
    // Window, colours and cursor are set to unusual values, so that a viewer which merely reset
    // them to defaults would fail the comparison at the end.
    tui::SetTextWindow(10, 5, 40, 12);
    tui::SetColours(14, 1);
    tui::MoveCursor(3, 4);
    outer = tui::SaveWindowState();
    tui::ShowHelp("no.hlp");
  });
  ASSERT_TRUE(result.finished);
  EXPECT_EQ(result.keys_left, 0u);
  const auto& box = result.screens.at(0);
  EXPECT_NE(Row(box, 25).find("PgDn"), std::string::npos);
  EXPECT_TRUE(Shows(box, "Файл помощи не найден:")) << ScreenText(box);
  EXPECT_TRUE(Shows(box, " no.hlp ")) << ScreenText(box);
  // At most the first 40 characters of the folder are compared, so the check does not depend on
  // how a longer path is laid out in the box.
  EXPECT_TRUE(Shows(box, "Искали в текущем каталоге " + dir.path().string().substr(0, 40))) << ScreenText(box);
  EXPECT_TRUE(Shows(box, "и в каталоге данных " + std::string(core::InstalledDataDir()))) << ScreenText(box);
  EXPECT_EQ(Row(box, 3), std::string(80, ' ')) << "the empty page around the box";
  EXPECT_EQ(AttrAt(box, 40, 12), 0x4F) << "white on red";
  // The keys move nothing on an empty page: the box stays until Esc.
  for (const auto& s : result.screens) EXPECT_EQ(ScreenText(s), ScreenText(box));
  // Esc leaves the screen cleared in light grey and the caller's state back.
  const auto& f = result.final_screen;
  EXPECT_EQ(f.window, outer.window);
  EXPECT_EQ(f.cursor_x, outer.cursor_x);
  EXPECT_EQ(f.cursor_y, outer.cursor_y);
  EXPECT_EQ(f.attr, outer.attr);
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(Row(f, row), std::string(80, ' ')) << row;
    EXPECT_EQ(AttrAt(f, 40, row) & 0x70, 0x70) << row;
  }
}

// ---------------------------------------------------------------------------
// WriteMarkedLine on its own, in the help viewer's text area.

struct MarkCase {
  const char* name;
  const char* line;  // UTF-8
  const char* text;  // what the row shows from column 4
  // The letters are matched by shown character, not by byte of the line; ColourOf below turns them
  // into attributes.
  const char* colours;  // one letter per shown character: w white, r red, g red on grey, others below
};

std::uint8_t ColourOf(char letter) {
  switch (letter) {
    case 'w': return 0x1F;
    case 'r': return 0x14;
    case 'g': return 0x74;
    case 'e': return 0x12;  // green
    case 'y': return 0x1E;  // yellow
    case 'k': return 0x10;  // black (colour 0)
    // Colours from 16 up set the blink bit: 28 is 16 + 12, so light red 12 on blue is 0x1C, and
    // with 0x80 it is 0x9C.
    case 'b': return 0x9C;  // 28: light red, blinking
    // An attribute no case expects, so a mistyped letter in the table fails.
    default: return 0xFF;
  }
}

TEST(WriteMarkedLine, PartsAndTheirColours) {
  // A line is split into at most ten parts, where plain text and marked text each count as one. In
  // the first of the long cases a to i are nine parts, so the mark that opens the tenth colours
  // everything left, and the later tildes and digits are shown as text. In the last case the tenth
  // part starts at the plain j, so the rest stays white and "~04 k~" is shown as it stands.
  const MarkCase cases[] = {
      {"plain text", "plain", "plain", "wwwww"},
      {"a marked key between words", "a ~04 Esc~ b", "a Esc b", "wwrrrww"},
      {"colour 99 is red on light grey", "~99 Head~!", "Head!", "ggggw"},
      {"the skipped character may be any", "~14xYel~", "Yel", "yyy"},
      {"a mark without its end runs to the end", "x ~02 rest", "x rest", "wweeee"},
      {"digits that are no number give colour 0", "~ab text~", "text", "kkkk"},
      {"colours above 15 blink", "~28 hot~", "hot", "bbb"},
      {"marks side by side", "~04 a~~02 b~", "ab", "re"},
      {"an empty mark", "x~04 ~y", "xy", "ww"},
      {"a mark cut short at the end of the line", "x~0", "x", "w"},
      {"the tenth part keeps the rest as it stands", "a~04 b~c~04 d~e~04 f~g~04 h~i~04 j~k ~04 l~",
       "abcdefghij~k ~04 l~", "wrwrwrwrwrrrrrrrrrr"},
      {"an unmarked tenth part keeps its marks as text", "~04 a~b~04 c~d~04 e~f~04 g~h~04 i~j~04 k~",
       "abcdefghij~04 k~", "rwrwrwrwrwwwwwww"},
  };
  for (const auto& c : cases) {
    // No keys are given: writing a line must not wait for one, and `finished` would be false if it
    // did.
    auto result = RunWithKeys({}, [&] {
      tui::SetTextWindow(1, 3, 80, 23);
      tui::SetColours(15, 1);
      tui::ClearWindow();
      // Row 1 of the window is screen row 3. Starting in column 4 also shows that the line end
      // returns the cursor to column 1 and not to where the text began.
      tui::MoveCursor(4, 1);
      tui::WriteMarkedLine(core::Utf8ToCp866(c.line));
    });
    ASSERT_TRUE(result.finished) << c.name;
    const auto& s = result.final_screen;
    EXPECT_EQ(Row(s, 3), Pad(std::string("   ") + c.text, 80)) << c.name;
    const std::string colours = c.colours;
    for (std::size_t i = 0; i < colours.size(); ++i)
      EXPECT_EQ(AttrAt(s, 4 + static_cast<int>(i), 3), ColourOf(colours[i])) << c.name << ", character " << i;
    EXPECT_EQ(s.cursor_x, 1) << c.name;
    EXPECT_EQ(s.cursor_y, 2) << c.name;
  }
}

TEST(WriteMarkedLine, LineIsCutAtTheRightEdgeWithoutWrapping) {
  auto result = RunWithKeys({}, [] {
    tui::SetTextWindow(1, 3, 80, 23);
    tui::SetColours(15, 1);
    tui::ClearWindow();
    tui::MoveCursor(4, 19);
    // Row 19 of the window is screen row 21. From column 4 there is room for 77 characters: the 60
    // x and the first 17 y, while the other 13 are dropped.
    tui::WriteMarkedLine(std::string(60, 'x') + "~04 " + std::string(30, 'y') + "~");
    tui::MoveCursor(4, 20);
    // These 77 characters fill columns 4-80 exactly on the window's last row but one. Wrapping and
    // then ending the line would move down twice and scroll the area, which would shift both rows
    // checked below.
    tui::WriteMarkedLine(std::string(77, 'z'));
  });
  ASSERT_TRUE(result.finished);
  const auto& s = result.final_screen;
  EXPECT_EQ(Row(s, 21), "   " + std::string(60, 'x') + std::string(17, 'y'));
  EXPECT_EQ(AttrAt(s, 80, 21), 0x14);
  // A line that fills its row to the edge ends the row once: nothing wraps
  // into the row below, and the area does not scroll.
  EXPECT_EQ(Row(s, 22), "   " + std::string(77, 'z'));
  EXPECT_EQ(Row(s, 23), std::string(80, ' '));
  EXPECT_EQ(s.cursor_x, 1);
  EXPECT_EQ(s.cursor_y, 21);
}

}  // namespace
