#include "platform/terminal/output.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/cp866.h"

namespace {

using platform::CellLook;
using platform::CellWriter;
using platform::ScreenBuffer;

std::string Csi(int a, char final) { return "\033[" + std::to_string(a) + final; }

// What xterm-256color's description says.
platform::OutputCapabilities Xterm(int colours = 256) {
  platform::OutputCapabilities c;
  c.cursor_address = [](int r, int col) { return "\033[" + std::to_string(r + 1) + ";" + std::to_string(col + 1) + "H"; };
  c.column_address = [](int col) { return Csi(col + 1, 'G'); };
  c.cursor_forward = [](int n) { return Csi(n, 'C'); };
  c.cursor_backward = [](int n) { return Csi(n, 'D'); };
  c.cursor_right = "\033[C";
  c.cursor_left = "\b";
  c.cursor_down = "\n";
  c.down_keeps_column = true;
  c.erase_characters = [](int n) { return Csi(n, 'X'); };
  auto colour = [](int base, int bright) {
    return [base, bright](int n) {
      if (n < 8) return Csi(base + n, 'm');
      if (n < 16) return Csi(bright + n - 8, 'm');
      return "\033[" + std::to_string(base + 8) + ";5;" + std::to_string(n) + "m";
    };
  };
  c.foreground = colour(30, 90);
  c.background = colour(40, 100);
  c.scroll_region = [](int top, int bottom) {
    return "\033[" + std::to_string(top + 1) + ";" + std::to_string(bottom + 1) + "r";
  };
  c.scroll_up = [](int n) { return Csi(n, 'S'); };
  c.scroll_down = [](int n) { return Csi(n, 'T'); };
  c.reset = "\033(B\033[m";
  c.normal_pair = "\033[39;49m";
  c.bold = "\033[1m";
  c.blink = "\033[5m";
  c.reverse = "\033[7m";
  c.hide_cursor = "\033[?25l";
  c.show_cursor = "\033[?12l\033[?25h";
  c.clear = "\033[H\033[2J";
  c.clear_to_end_of_line = "\033[K";
  c.repeat = true;
  c.back_colour_erase = true;
  c.auto_margins = true;
  c.eat_newline_glitch = true;
  c.colours = colours;
  return c;
}

std::array<char32_t, 256> Glyphs() {
  std::array<char32_t, 256> g{};
  for (int i = 0; i < 256; ++i) {
    const char32_t ch = core::Cp866Glyph(static_cast<std::uint8_t>(i));
    g[i] = ch < 0x20 ? U' ' : ch;
  }
  return g;
}

// Just enough of a terminal for what the writer sends (the capabilities
// above), to see what the screen shows after each frame.
class Terminal {
 public:
  struct Shown {
    std::string glyph = " ";
    CellLook look;
  };
  bool newline_returns = false;  // the line's output adds a carriage return to a newline
  explicit Terminal(int columns = 80, int rows = 25) : columns_(columns), rows_(rows), cells_(rows, std::vector<Shown>(columns)) {}

  void Feed(const std::string& bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
      const unsigned char b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1B && i + 1 < bytes.size() && bytes[i + 1] == '(') {
        i += 3;
      } else if (b == 0x1B && i + 1 < bytes.size() && bytes[i + 1] == '[') {
        std::size_t j = i + 2;
        while (j < bytes.size() && !(bytes[j] >= 0x40 && bytes[j] <= 0x7E)) ++j;
        Control(bytes.substr(i + 2, j - i - 2), bytes[j]);
        i = j + 1;
      } else if (b == '\r') {
        x_ = 0, pending_ = false, ++i;
      } else if (b == '\n') {  // the writer never sends it on the last row
        y_ = std::min(y_ + 1, rows_ - 1), pending_ = false, ++i;
        if (newline_returns) x_ = 0;
      } else if (b == '\b') {
        x_ = std::max(0, x_ - 1), pending_ = false, ++i;
      } else {
        const std::size_t length = b < 0x80 ? 1 : b >> 5 == 6 ? 2 : b >> 4 == 14 ? 3 : 4;
        Put(bytes.substr(i, length));
        i += length;
      }
    }
  }
  const Shown& At(int column, int row) const { return cells_[row - 1][column - 1]; }

 private:
  void Put(const std::string& glyph) {
    if (pending_) x_ = 0, y_ = std::min(y_ + 1, rows_ - 1), pending_ = false;
    cells_[y_][x_] = {glyph, look_};
    last_ = glyph;
    if (x_ == columns_ - 1) pending_ = true; else ++x_;
  }
  void Control(const std::string& params, char final) {
    std::vector<int> a;
    std::size_t at = 0;
    const bool private_mode = !params.empty() && params[0] == '?';
    while (!private_mode && at <= params.size()) {
      std::size_t end = params.find(';', at);
      if (end == std::string::npos) end = params.size();
      a.push_back(end > at ? std::stoi(params.substr(at, end - at)) : 0);
      at = end + 1;
    }
    auto arg = [&](std::size_t k, int d = 1) { return k < a.size() && a[k] ? a[k] : d; };
    if (private_mode) return;
    const Shown blank{" ", CellLook{-1, look_.background, false, false, false}};
    switch (final) {
      case 'H': y_ = arg(0) - 1, x_ = arg(1) - 1; break;
      case 'G': x_ = arg(0) - 1; break;
      case 'C': x_ = std::min(columns_ - 1, x_ + arg(0)); break;
      case 'D': x_ = std::max(0, x_ - arg(0)); break;
      case 'b': for (int k = 0; k < arg(0); ++k) Put(last_); return;
      case 'K': for (int k = x_; k < columns_; ++k) cells_[y_][k] = blank; break;
      case 'X': for (int k = x_; k < std::min(columns_, x_ + arg(0)); ++k) cells_[y_][k] = blank; break;
      case 'J': for (auto& row : cells_) for (auto& c : row) c = blank; break;
      case 'r': top_ = arg(0) - 1, bottom_ = arg(1, rows_) - 1, x_ = y_ = 0; break;
      case 'S':
      case 'T':
        for (int k = 0; k < arg(0); ++k) {
          if (final == 'S') {
            cells_.erase(cells_.begin() + top_);
            cells_.insert(cells_.begin() + bottom_, std::vector<Shown>(columns_, blank));
          } else {
            cells_.erase(cells_.begin() + bottom_);
            cells_.insert(cells_.begin() + top_, std::vector<Shown>(columns_, blank));
          }
        }
        break;
      case 'm':
        for (std::size_t k = 0; k < a.size(); ++k) {
          const int p = a[k];
          if (p == 0) look_ = CellLook{};
          else if (p == 1) look_.bold = true;
          else if (p == 5) look_.blink = true;
          else if (p == 7) look_.reverse = true;
          else if (p == 39) look_.foreground = -1;
          else if (p == 49) look_.background = -1;
          else if ((p == 38 || p == 48) && k + 2 < a.size()) (p == 38 ? look_.foreground : look_.background) = a[k + 2], k += 2;
          else if (p >= 30 && p <= 37) look_.foreground = p - 30;
          else if (p >= 90 && p <= 97) look_.foreground = p - 90 + 8;
          else if (p >= 40 && p <= 47) look_.background = p - 40;
          else if (p >= 100 && p <= 107) look_.background = p - 100 + 8;
        }
        return;
      default: break;
    }
    pending_ = false;
  }

  int columns_, rows_;
  std::vector<std::vector<Shown>> cells_;
  int x_ = 0, y_ = 0, top_ = 0, bottom_ = 24;
  bool pending_ = false;
  CellLook look_;
  std::string last_ = " ";
};

// The terminal shows the screen: every glyph, every background, and the
// foreground and renditions of every cell that is not blank.
::testing::AssertionResult Shows(const Terminal& t, const ScreenBuffer& screen, int colours) {
  const auto glyphs = Glyphs();
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column) {
      const platform::Cell& cell = screen.At(column, row);
      std::string glyph;
      core::AppendUtf8(glyph, glyphs[cell.ch]);
      const CellLook want = platform::LookOf(cell.attr, colours);
      const Terminal::Shown& got = t.At(column, row);
      const bool blank = glyph == " " && !want.reverse;
      if (got.glyph != glyph || got.look.background != want.background ||
          (!blank && (got.look.foreground != want.foreground || got.look.bold != want.bold ||
                      got.look.blink != want.blink || got.look.reverse != want.reverse)))
        return ::testing::AssertionFailure() << "cell " << column << "," << row << " shows \"" << got.glyph
                                             << "\" in " << got.look.foreground << "/" << got.look.background
                                             << (got.look.reverse ? " reverse" : "") << ", not \"" << glyph << "\" in "
                                             << want.foreground << "/" << want.background
                                             << (want.reverse ? " reverse" : "");
    }
  return ::testing::AssertionSuccess();
}

ScreenBuffer FieldScreen() {
  ScreenBuffer s;
  for (auto& row : s.cells) row.fill(platform::Cell{' ', 0x00});
  for (int c = 37; c <= 44; ++c) s.At(c, 8) = {' ', 0x74};  // an entry field, red on grey
  s.window = {1, 1, 80, 25};
  s.cursor_x = 37, s.cursor_y = 8;
  return s;
}

TEST(CellWriter, ATypedDigitIsItsColourAndItselfTheNextOneOnlyItself) {
  CellWriter w(Xterm(), Glyphs());
  ScreenBuffer s = FieldScreen();
  const std::string first = w.Frame(s);
  // Nothing known of the terminal: reset, black, cleared; then only the
  // field, its blanks erased in its colour, the cursor left at its start.
  EXPECT_EQ(first, "\033(B\033[0;38;5;16;48;5;16m\033[H\033[2J\033[8;37H\033[48;5;248m\033[8X\033[?12l\033[?25h");
  s.At(37, 8).ch = '7';
  s.cursor_x = 38;
  EXPECT_EQ(w.Frame(s), "\033[38;5;124m7");  // the cursor was there and ends where the digit put it
  s.At(38, 8).ch = '8';
  s.cursor_x = 39;
  EXPECT_EQ(w.Frame(s), "8");
  EXPECT_EQ(w.Frame(s), "");  // nothing changed: nothing sent, no reset at the end
  // Both colours change: one sequence.
  s.At(1, 1) = {'A', 0x1F};
  EXPECT_EQ(w.Frame(s), "\033[1;1H\033[38;5;231;48;5;19mA\033[8;39H");
}

TEST(CellWriter, ShortestCursorMoves) {
  CellWriter w(Xterm(), Glyphs());
  ScreenBuffer s = FieldScreen();
  s.cursor_visible = false;
  w.Frame(s);
  s.At(37, 8).ch = 'a';
  w.Frame(s);  // the cursor after it, at 38
  s.At(40, 8).ch = 'b';  // two field cells in between, in the colours set: written again
  EXPECT_EQ(w.Frame(s), "  b");
  s.At(60, 8) = {'c', 0x74};  // far on the same row: a move along it
  EXPECT_EQ(w.Frame(s), "\033[19Cc");
  s.At(1, 8) = {'d', 0x74};  // the start of the row
  EXPECT_EQ(w.Frame(s), "\rd");
  s.At(3, 9) = {'e', 0x74};  // another row
  EXPECT_EQ(w.Frame(s), "\n\033[Ce");  // one down (the column kept), one on
}

TEST(CellWriter, RendititionsOffMeanAResetMergedWithTheRest) {
  CellWriter w(Xterm(8), Glyphs());
  ScreenBuffer s = FieldScreen();
  s.cursor_visible = false;
  w.Frame(s);
  s.At(1, 1) = {'A', 0x1F};  // bright white on blue: bold
  s.At(2, 1) = {'B', 0x17};  // grey on blue: bold off
  EXPECT_EQ(w.Frame(s), "\033[1;1H\033[1;37;44mA\033(B\033[0;37;44mB");
  EXPECT_EQ(platform::MergeSgr("\033[2J\033[1m\033[m\033[31mx\033[4m"), "\033[2J\033[1;0;31mx\033[4m");
}

TEST(CellWriter, RepeatsAndBlankRowEndsInShortForms) {
  // Dashes, box lines, then blanks to the end of the row.  A terminal that
  // repeats any character repeats the box lines too; tmux repeats only
  // ASCII, so there they are written.
  for (bool any : {false, true}) {
    SCOPED_TRACE(any);
    auto caps = Xterm();
    caps.repeat_any_character = any;
    CellWriter w(caps, Glyphs());
    ScreenBuffer s = FieldScreen();
    s.cursor_visible = false;
    w.Frame(s);
    for (int c = 1; c <= 80; ++c) s.At(c, 3) = {static_cast<std::uint8_t>(c <= 20 ? '-' : c <= 24 ? 0xCD : ' '), 0x1F};
    const std::string line = "\xe2\x95\x90";
    EXPECT_EQ(w.Frame(s), "\033[3;1H\033[38;5;231;48;5;19m-\033[19b" +
                              (any ? line + "\033[3b" : line + line + line + line) + "\033[K");
  }
}

TEST(CellWriter, RowsThatMovedAreScrolled) {
  CellWriter w(Xterm(), Glyphs());
  ScreenBuffer s = FieldScreen();
  s.cursor_visible = false;
  for (int r = 2; r <= 24; ++r)
    for (int c = 1; c <= 80; ++c) s.At(c, r) = {static_cast<std::uint8_t>('A' + (r * 7 + c) % 26), 0x1E};
  Terminal t;
  t.Feed(w.Frame(s));
  // One line on, as a viewer does: rows 3..24 come to 2..23, a new row 24.
  for (int r = 2; r <= 23; ++r) s.cells[r - 1] = s.cells[r];
  for (int c = 1; c <= 80; ++c) s.At(c, 24) = {'z', 0x1E};
  const std::string frame = w.Frame(s);
  EXPECT_TRUE(frame.starts_with("\033[2;24r\033[1S\033[1;25r")) << frame;
  EXPECT_LT(frame.size(), 40u);
  t.Feed(frame);
  EXPECT_TRUE(Shows(t, s, 256));
}

TEST(CellWriter, TheLastCellIsLeftWhereWritingItWouldScroll) {
  for (bool glitch : {true, false}) {
    auto caps = Xterm();
    caps.eat_newline_glitch = glitch;
    caps.repeat_any_character = true;
    CellWriter w(caps, Glyphs());
    ScreenBuffer s = FieldScreen();
    s.cursor_visible = false;
    w.Frame(s);
    s.At(80, 25) = {'x', 0x07};
    EXPECT_EQ(w.Frame(s).find('x') != std::string::npos, glitch);
    // Nor is it reached by repeating the character before it.
    Terminal t;
    t.Feed(w.Release());
    w.Invalidate();
    for (int c = 60; c <= 80; ++c) s.At(c, 25) = {0xB2, 0x07};
    t.Feed(w.Frame(s));
    EXPECT_EQ(t.At(79, 25).glyph, "\u2593");
    EXPECT_EQ(t.At(80, 25).glyph, glitch ? "\u2593" : " ");
  }
}

TEST(CellWriter, ReleaseGivesTheTerminalItsOwnColoursAndForgetsThem) {
  CellWriter w(Xterm(), Glyphs());
  ScreenBuffer s = FieldScreen();
  w.Frame(s);
  EXPECT_EQ(w.Release(), "\033[39;49m\033(B\033[m");
  s.At(37, 8).ch = '7';
  s.cursor_x = 38;
  EXPECT_EQ(w.Frame(s), "\033[8;37H\033(B\033[0;38;5;124;48;5;248m7");  // nothing taken as known
  EXPECT_EQ(w.Cursor(false), "\033[?25l");
  EXPECT_EQ(w.Cursor(false), "");
}

// Random frames of the kind the program draws (boxes of text in colours,
// blanks, rows moving), each checked on the terminal model.
TEST(CellWriter, EveryFrameShowsTheScreen) {
  for (int colours : {256, 16, 8, 0, -1 /* 256 colours, no repeat: blanks erased */}) {
    SCOPED_TRACE(colours);
    std::mt19937 random(colours + 2);
    auto caps = Xterm(colours < 0 ? 256 : colours);
    caps.repeat = colours >= 0;
    caps.repeat_any_character = colours == 256 || colours == 8;
    if (colours < 0) colours = 256;
    caps.down_keeps_column = colours != 16;
    CellWriter w(caps, Glyphs());
    Terminal t;
    t.newline_returns = !caps.down_keeps_column;
    ScreenBuffer s = FieldScreen();
    for (int frame = 0; frame < 300; ++frame) {
      const int kind = static_cast<int>(random() % 10);
      if (kind < 6) {  // a box
        const int x1 = 1 + random() % 70, y1 = 1 + random() % 20, w1 = 1 + random() % 30, h1 = 1 + random() % 6;
        const auto attr = static_cast<std::uint8_t>(random() % 256);
        // Text in two colours that alternate along the rows, with blanks
        // between the words, as help texts have it (written a colour at a
        // time).
        const auto other = static_cast<std::uint8_t>(random() % 2 == 0 ? random() % 256 : (attr & 0xF0) | (random() % 16));
        // Or one glyph throughout, as a backdrop of shaded cells or a box's
        // line (repeated by the terminal).
        const bool blank = random() % 3 == 0, words = random() % 2 == 0, backdrop = random() % 4 == 0;
        const int glyph = random() % 2 == 0 ? 0xB2 : 0xCD;
        for (int y = y1; y <= std::min(25, y1 + h1); ++y)
          for (int x = x1; x <= std::min(80, x1 + w1); ++x) {
            const bool space = blank || (words && x % 5 == 0);
            s.At(x, y) = {static_cast<std::uint8_t>(space      ? ' '
                                                    : backdrop ? glyph
                                                               : (x * y + frame) % 224 + 32),
                          words && (x / 5 + y) % 3 == 0 ? other : attr};
          }
      } else if (kind < 8) {  // rows moving within a block
        const int top = 1 + random() % 10, bottom = top + 3 + random() % 12, by = 1 + random() % 3;
        const bool up = random() % 2 == 0;
        if (up)
          for (int r = top; r + by <= bottom; ++r) s.cells[r - 1] = s.cells[r - 1 + by];
        else
          for (int r = bottom; r - by >= top; --r) s.cells[r - 1] = s.cells[r - 1 - by];
      } else if (kind == 8) {
        t.Feed(w.Release());  // someone else writes: colours and cursor unknown
      } else {
        s.cursor_visible = random() % 2 == 0;
        s.cursor_x = 1 + random() % 80, s.cursor_y = 1 + random() % 25;
      }
      t.Feed(w.Frame(s));
      ASSERT_TRUE(Shows(t, s, colours)) << "frame " << frame;
    }
  }
}

}  // namespace
