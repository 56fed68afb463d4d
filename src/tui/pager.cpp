#include "tui/pager.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <initializer_list>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "core/cp866.h"
#include "core/number_read.h"
#include "core/text_file.h"
#include "tui/console.h"
#include "tui/window.h"

namespace tui {

namespace {

using platform::scan::kDown;
using platform::scan::kEnd;
using platform::scan::kHome;
using platform::scan::kLeft;
using platform::scan::kPgDn;
using platform::scan::kPgUp;
using platform::scan::kRight;
using platform::scan::kUp;

// ---------------------------------------------------------------------------
// The pager

constexpr std::size_t kMaxLine = 255;  // longer lines are cut when read
constexpr int kPageHeight = 21;        // text rows of a page; the last window row stays empty

// Legend parts in their colours, one after the other.
void WriteParts(std::initializer_list<std::pair<std::string_view, int>> parts) {
  for (const auto& [text, colour] : parts) {
    SetForeground(colour);
    WriteText(text);
  }
}

void PagerLegend() {
  SetTextWindow(1, 25, 80, 25);
  SetBackground(7);
  ClearWindow();
  WriteParts({{"      ESC"_cp, 4},
              {" - конец   "_cp, 0},
              {"PageUp"_cp, 4},
              {" - страница вперед   "_cp, 0},
              {"Pagedown"_cp, 4},
              {" - страница назад "_cp, 0}});
}

// The text the pager moves over, line by line.  A line is named by a position
// that grows along the text (a byte offset in a file, an index in memory); only
// the lines on the screen are ever looked at, so that opening a page costs the
// same at any size of the text.
class LineStore {
 public:
  using Pos = std::uint64_t;
  virtual ~LineStore() = default;
  virtual bool Empty() = 0;
  virtual Pos First() = 0;
  virtual Pos Last() = 0;  // the last line (the text is not empty)
  virtual std::optional<Pos> Next(Pos line) = 0;
  virtual std::optional<Pos> Prev(Pos line) = 0;
  // The line's text, cut to kMaxLine bytes; valid until the next call.
  virtual std::string_view Line(Pos line) = 0;
  // True once when lines were lost since the last call (a read failed).
  virtual bool Shrank() { return false; }
};

// Lines already in memory.
class MemoryLines final : public LineStore {
 public:
  explicit MemoryLines(const std::vector<std::string>& lines) : lines_(lines) {}
  bool Empty() override { return lines_.empty(); }
  Pos First() override { return 0; }
  Pos Last() override { return lines_.size() - 1; }
  std::optional<Pos> Next(Pos line) override {
    if (line + 1 >= lines_.size()) return std::nullopt;
    return line + 1;
  }
  std::optional<Pos> Prev(Pos line) override {
    if (line == 0) return std::nullopt;
    return line - 1;
  }
  std::string_view Line(Pos line) override { return std::string_view(lines_[line]).substr(0, kMaxLine); }

 private:
  const std::vector<std::string>& lines_;
};

// A file's bytes read a block at a time, as the lines on the screen need them,
// with a few blocks kept.  A line ends at LF, CR LF or a lone CR; a last line
// without a line end counts.  Where a read fails, the text ends: the bytes
// before it stand.
class FileLines final : public LineStore {
 public:
  FileLines(TextSource& source, std::uint64_t size) : source_(source), limit_(size), memory_(kSlots * kBlock) {}

  // Reads the first bytes; false when a read fails before any (a file that
  // ends at once is only empty).
  bool Open() {
    if (limit_ == 0) return true;
    std::uint64_t start = 0;
    std::size_t length = 0;
    return Bytes(0, start, length) != nullptr || !failed_;
  }

  bool Empty() override { return limit_ == 0; }
  Pos First() override { return 0; }

  Pos Last() override {
    const std::uint64_t end = limit_;
    const int last = ByteAt(end - 1);
    if (last != '\n' && last != '\r') return LineStartBefore(end);
    return LineStartBefore(last == '\n' && end >= 2 && ByteAt(end - 2) == '\r' ? end - 2 : end - 1);
  }

  std::optional<Pos> Next(Pos line) override {
    const std::uint64_t end = LineEnd(line);
    if (end >= limit_) return std::nullopt;
    const std::uint64_t next = end + ((ByteAt(end) == '\r' && ByteAt(end + 1) == '\n') ? 2 : 1);
    if (next >= limit_) return std::nullopt;
    return next;
  }

  std::optional<Pos> Prev(Pos line) override {
    if (line == 0 || line > limit_) return std::nullopt;
    // The line end before the line: LF, CR LF or CR.
    const bool crlf = ByteAt(line - 1) == '\n' && line >= 2 && ByteAt(line - 2) == '\r';
    return LineStartBefore(crlf ? line - 2 : line - 1);
  }

  std::string_view Line(Pos line) override {
    line_.clear();
    std::uint64_t at = line;
    while (line_.size() < kMaxLine && at < limit_) {
      std::uint64_t start = 0;
      std::size_t length = 0;
      const char* block = Bytes(at, start, length);
      if (block == nullptr) break;
      const std::size_t from = static_cast<std::size_t>(at - start);
      const std::size_t room = std::min(length - from, kMaxLine - line_.size());
      const char* begin = block + from;
      const char* end = FindLineEnd(begin, begin + room);
      line_.append(begin, end);
      if (end != begin + room) break;
      at += room;
    }
    return line_;
  }

  bool Shrank() override { return std::exchange(shrank_, false); }

 private:
  static constexpr std::size_t kBlock = 64 * 1024;
  static constexpr std::size_t kSlots = 8;
  static constexpr std::uint64_t kNoBlock = ~std::uint64_t{0};

  struct Slot {
    std::uint64_t block = kNoBlock;
    std::size_t length = 0;  // bytes read into it
    std::uint64_t used = 0;  // for replacing the one used longest ago
  };

  static const char* FindLineEnd(const char* begin, const char* end) {
    return std::find_if(begin, end, [](char c) { return c == '\n' || c == '\r'; });
  }

  // The block that holds the byte at `at`: its bytes, its offset and how many
  // of them are text; nullptr past the end of the text.
  const char* Bytes(std::uint64_t at, std::uint64_t& start, std::size_t& length) {
    if (at >= limit_) return nullptr;
    const std::uint64_t block = at / kBlock;
    start = block * kBlock;
    Slot* slot = nullptr;
    for (Slot& s : slots_)
      if (s.block == block) slot = &s;
    if (slot == nullptr) {
      slot = &slots_[0];
      for (Slot& s : slots_)
        if (s.used < slot->used) slot = &s;
      slot->block = block;
      slot->length = Read(Memory(*slot), start, static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, limit_ - start)));
    }
    slot->used = ++clock_;
    if (at >= limit_) return nullptr;  // the read failed before it
    length = static_cast<std::size_t>(std::min<std::uint64_t>(slot->length, limit_ - start));
    return Memory(*slot);
  }

  char* Memory(const Slot& slot) { return memory_.data() + (&slot - slots_) * kBlock; }

  // Reads `wanted` bytes at `start`; where the file fails or ends early the
  // text ends there.
  std::size_t Read(char* buffer, std::uint64_t start, std::size_t wanted) {
    std::size_t done = 0;
    while (done < wanted) {
      const long n = source_.ReadAt(start + done, buffer + done, wanted - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        failed_ = failed_ || n < 0;
        limit_ = std::min(limit_, start + done);
        shrank_ = true;
        break;
      }
    }
    return done;
  }

  int ByteAt(std::uint64_t at) {
    std::uint64_t start = 0;
    std::size_t length = 0;
    const char* block = Bytes(at, start, length);
    return block == nullptr ? -1 : static_cast<unsigned char>(block[at - start]);
  }

  // The offset of the line end after `line`, or the end of the text.
  std::uint64_t LineEnd(std::uint64_t at) {
    while (at < limit_) {
      std::uint64_t start = 0;
      std::size_t length = 0;
      const char* block = Bytes(at, start, length);
      if (block == nullptr) break;
      const char* end = FindLineEnd(block + (at - start), block + length);
      if (end != block + length) return start + static_cast<std::uint64_t>(end - block);
      at = start + length;
    }
    return limit_;
  }

  // The start of the line whose text ends at `end`: just after the line end
  // before it, or the start of the text.
  std::uint64_t LineStartBefore(std::uint64_t end) {
    while (end > 0) {
      std::uint64_t start = 0;
      std::size_t length = 0;
      const char* block = Bytes(end - 1, start, length);
      if (block == nullptr) return std::min(end, limit_);
      for (std::size_t i = static_cast<std::size_t>(end - start); i-- > 0;)
        if (block[i] == '\n' || block[i] == '\r') return start + i + 1;
      end = start;
    }
    return 0;
  }

  TextSource& source_;
  std::uint64_t limit_;  // the end of the text: the file's size, or where a read failed
  bool shrank_ = false;
  bool failed_ = false;  // a read failed (rather than the file ending early)
  std::vector<char> memory_;
  Slot slots_[kSlots];
  std::uint64_t clock_ = 0;
  std::string line_;
};

using Pos = LineStore::Pos;

// The pager's text (nullptr for none) and its top line.
struct Pager {
  LineStore* text = nullptr;
  Pos top = 0;
};

// The line `count` lines after `line`, if there is one.
std::optional<Pos> Ahead(LineStore& text, Pos line, int count) {
  std::optional<Pos> at = line;
  for (int i = 0; i < count && at; ++i) at = text.Next(*at);
  return at;
}

// The line `count` lines before `line`, or the first line.
Pos Back(LineStore& text, Pos line, int count) {
  for (int i = 0; i < count; ++i) {
    const auto prev = text.Prev(line);
    if (!prev) break;
    line = *prev;
  }
  return line;
}

// Writes the line on window row `row`, cut at the window's right edge so that
// it never wraps, and leaves the cursor at the start of the next row.
void WritePagerLine(Pager& pager, Pos line, int row) {
  PutText(1, row, pager.text->Line(line), CurrentAttribute());
  MoveCursor(1, row + 1);
}

// Draws up to a page of lines from the top line.
void ShowPage(Pager& pager) {
  if (pager.text == nullptr) return;
  ClearWindow();
  std::optional<Pos> line = pager.top;
  for (int row = 1; row <= kPageHeight && line; ++row) {
    WritePagerLine(pager, *line, row);
    if (row < kPageHeight) line = pager.text->Next(*line);
  }
}

// Moves the top line to t and shows the page.  A move by one line scrolls the
// page and writes the one line that comes in; the screen is the same as after
// drawing the whole page.
void MoveTop(Pager& pager, Pos t) {
  const Pos old = pager.top;
  if (t == old) return;
  pager.top = t;
  LineStore& text = *pager.text;
  if (t > old && text.Next(old) == t) {
    MoveCursor(1, 1);
    DeleteRow();  // the blank last row moves up under the page
    if (const auto bottom = Ahead(text, t, kPageHeight - 1)) WritePagerLine(pager, *bottom, kPageHeight);
  } else if (t < old && text.Prev(old) == t) {
    MoveCursor(1, 1);
    InsertRow();
    // The old bottom line went down into the empty last row: blank it again.
    PutChars(1, kPageHeight + 1, CurrentWindow().Width(), ' ', CurrentAttribute());
    WritePagerLine(pager, t, 1);
  } else {
    ShowPage(pager);
  }
}

void PageForward(Pager& pager, int k) {
  if (pager.text == nullptr) return;
  const auto next = pager.text->Next(pager.top);
  if (!next) return;  // the top line is the last
  if (k == 1)
    MoveTop(pager, *next);
  else if (Ahead(*pager.text, pager.top, k))
    MoveTop(pager, *Ahead(*pager.text, pager.top, k - 1));  // the old bottom line becomes the new top line
}

void PageBack(Pager& pager, int k) {
  if (pager.text == nullptr || pager.top == pager.text->First()) return;
  MoveTop(pager, Back(*pager.text, pager.top, k == 1 ? 1 : k - 1));
}

// Home: the first page; End: the page that ends with the last line.
void PageHome(Pager& pager) {
  if (pager.text != nullptr) MoveTop(pager, pager.text->First());
}
void PageEnd(Pager& pager) {
  if (pager.text != nullptr) MoveTop(pager, Back(*pager.text, pager.text->Last(), kPageHeight - 1));
}

// After a read failed: the text ends before it, and a top line past the start
// of the last page gives way to the last page of what can be read.  Reading
// that page may fail in turn; each failure ends the text earlier, so this ends.
void AfterShrinking(Pager& pager) {
  if (pager.text == nullptr || !pager.text->Shrank()) return;
  do {
    if (pager.text->Empty()) {
      ClearWindow();
      pager.text = nullptr;
      return;
    }
    pager.top = std::min(pager.top, Back(*pager.text, pager.text->Last(), kPageHeight - 1));
    ShowPage(pager);
  } while (pager.text->Shrank());
}

// text: nullptr for a file that cannot be read.
void RunPager(LineStore* text, std::string_view title) {
  PagerLegend();
  TextWindow w;
  InitWindow(w, 2, 2, 78, 23, 1, 14);
  SetFrame(w, 1, 15, title);
  OpenWindow(w);
  const int width = w.X2 - w.X1 + 1;

  Pager pager;
  if (text == nullptr) WriteLine("File not exits");
  pager.text = text != nullptr && !text->Empty() ? text : nullptr;
  pager.top = 0;
  ShowPage(pager);
  AfterShrinking(pager);

  while (true) {
    std::uint8_t key = ReadKeyCode();
    const bool extended = key == 0;
    if (extended) key = ReadKeyCode();  // the scan code: capital I, Q, H, P, K, M act alike
    if (key == platform::kEsc) break;
    int row = CursorRow(), column = CursorColumn();
    switch (key) {
      case kPgUp:
        PageBack(pager, kPageHeight);
        break;
      case kPgDn:
        PageForward(pager, kPageHeight);
        break;
      case kHome:  // the keys only: capital G and O are no keys here
        if (extended) PageHome(pager);
        break;
      case kEnd:
        if (extended) PageEnd(pager);
        break;
      case kUp:
        if (--row == 1) {
          PageBack(pager, 1);
          column = 1;
        }
        break;
      case kDown:
        if (++row == kPageHeight + 1) {
          PageForward(pager, 1);
          column = 1;
        }
        break;
      case kLeft:
        column = std::max(1, column - 1);
        break;
      case kRight:
        column = std::min(width, column + 1);
        break;
      default:
        break;
    }
    AfterShrinking(pager);
    MoveCursor(column, row);  // outside the window: the cursor stays
  }
  CloseWindow(w);
}

// A file's own bytes.
class FileSource final : public TextSource {
 public:
  explicit FileSource(int fd) : fd_(fd) {}
  long ReadAt(std::uint64_t offset, char* buffer, std::size_t count) override {
    return static_cast<long>(::pread(fd_, buffer, count, static_cast<off_t>(offset)));
  }

 private:
  int fd_;
};

void ShowSource(TextSource& source, std::uint64_t size, std::string_view title) {
  FileLines lines(source, size);
  RunPager(lines.Open() ? &lines : nullptr, title);
}

// ---------------------------------------------------------------------------
// The help viewer

constexpr std::size_t kMaxHelpLines = 100;
constexpr std::size_t kMaxHelpLine = 90;
constexpr int kHelpRows = 20;     // text rows shown at a time
constexpr int kHelpColumn = 4;    // text column of the help lines
constexpr int kMaxParts = 10;     // parts of a marked line
constexpr int kMarkedRedOnGrey = 99;

struct Help {
  std::vector<std::string> lines;
  int bottom = kHelpRows;  // b: number of the bottom line shown
  int N() const { return static_cast<int>(lines.size()); }
};

// The text area (screen rows 3-23) and its 20 text rows (3-22), white on blue.
void TextArea() {
  SetTextWindow(1, 3, 80, 23);
  SetBackground(1);
  SetForeground(15);
}
void TextRows() {
  SetTextWindow(1, 3, 80, 2 + kHelpRows);
  SetBackground(1);
  SetForeground(15);
}

// Writes help line n (1-based) on text row `row`, if the line exists.
void WriteHelpLine(const Help& help, int n, int row) {
  if (n < 1 || n > help.N()) return;
  TextArea();
  MoveCursor(kHelpColumn, row);
  WriteMarkedLine(help.lines[static_cast<std::size_t>(n - 1)]);
}

// The first line of the page that ends at line b: pages before line 1 start there.
int PageStart(int b) { return std::max(1, b - (kHelpRows - 1)); }

void DrawHelpPage(const Help& help) {
  TextRows();
  ClearWindow();
  const int first = PageStart(help.bottom);
  for (int row = 1; row <= kHelpRows; ++row) WriteHelpLine(help, first + row - 1, row);
}

// The cursor waits blue on blue below the text, where it cannot be seen.
void ParkCursor() {
  SetTextWindow(1, 23, 80, 24);
  SetBackground(1);
  SetForeground(1);
  ClearWindow();
}

void HelpLegends() {
  SetTextWindow(1, 24, 80, 25);
  SetBackground(7);
  ClearWindow();
  SetForeground(0);
  WriteAt(3, 2, "Home - начало  ESC - конец  PgUp"_cp);
  WriteText(" - страница вперед   PgDn - страница назад "_cp);
  SetForeground(4);
  WriteAt(3, 2, "Home");
  WriteAt(18, 2, "End");
  WriteAt(31, 2, "PgUp");
  WriteAt(56, 2, "PgDn");

  SetTextWindow(1, 1, 80, 2);
  SetBackground(7);
  ClearWindow();
  SetForeground(0);
  WriteAt(5, 1, "ESC - Выход  Управление движением"_cp);
  WriteText(" текста стрелки \"вверх\",\"вниз\""_cp);
  SetForeground(4);
  WriteAt(5, 1, "ESC");
  WriteAt(55, 1, "вверх"_cp);
  WriteAt(63, 1, "вниз"_cp);

  SetForeground(15);
  SetTextWindow(1, 2, 80, 24);
  SetBackground(1);
  ClearWindow();
}

std::vector<std::string> LoadHelpLines(const std::string& file_name) {
  std::vector<std::string> lines;
  if (auto read = core::ReadTextLines(file_name, core::ReadError::kKeepWhatWasRead)) {
    lines = std::move(*read);
    if (lines.size() > kMaxHelpLines) lines.resize(kMaxHelpLines);
    for (auto& line : lines)
      if (line.size() > kMaxHelpLine) line.resize(kMaxHelpLine);
  }
  return lines;
}

// The bottom line after a key, by the table of the help viewer.
int HelpKey(const Help& help, std::uint8_t scan) {
  const int b = help.bottom, n = help.N();
  switch (scan) {
    case kUp:
      return b >= kHelpRows + 1 ? b - 1 : b;
    case kDown:
      return b <= n - 1 ? b + 1 : b;
    case kHome:
      return b >= kHelpRows + 1 ? kHelpRows : b;
    case kEnd:
      return b <= n ? n : b;
    case kPgDn:
      if (b == n) return b;
      return b <= n - (kHelpRows - 1) ? b + (kHelpRows - 1) : n;
    case kPgUp:
      if (b == kHelpRows) return b;
      return b > 2 * kHelpRows - 1 ? b - (kHelpRows - 1) : kHelpRows;
    default:
      return b;
  }
}

// Shows the view for the new bottom line: one line scrolled in for Up and
// Down, a whole page otherwise, nothing when the page stays the same.
void MoveHelp(Help& help, int b, std::uint8_t scan) {
  const int old_start = PageStart(help.bottom);
  help.bottom = b;
  const int start = PageStart(b);
  if (start == old_start) return;
  if (scan == kUp && start == old_start - 1) {
    TextRows();
    MoveCursor(1, 1);
    InsertRow();
    WriteHelpLine(help, start, 1);
  } else if (scan == kDown && start == old_start + 1) {
    TextRows();
    MoveCursor(1, 1);
    DeleteRow();
    WriteHelpLine(help, start + kHelpRows - 1, kHelpRows);
  } else {
    DrawHelpPage(help);
  }
  ParkCursor();
}

// A colour mark's number: two characters read as an integer; anything else is 0.
int MarkColour(std::string_view digits) { return static_cast<std::uint8_t>(core::ReadInteger(digits)); }

}  // namespace

void ShowTextFile(const std::string& file_name, std::string_view title) {
  const int fd = ::open(file_name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return RunPager(nullptr, title);
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    // A file on disk is read by pages, as they are shown.
    FileSource source(fd);
    ShowSource(source, static_cast<std::uint64_t>(st.st_size), title);
  } else {
    // A pipe or a device: read as it comes, then shown from memory.
    const auto lines = core::ReadTextLines(fd, core::ReadError::kKeepWhatWasRead);
    if (lines) {
      MemoryLines text(*lines);
      RunPager(&text, title);
    } else {
      RunPager(nullptr, title);
    }
  }
  ::close(fd);
}

void ShowTextSource(TextSource& source, std::uint64_t size, std::string_view title) { ShowSource(source, size, title); }

void ShowTextLines(const std::vector<std::string>& lines, std::string_view title) {
  MemoryLines text(lines);
  RunPager(&text, title);
}

void WriteMarkedLine(std::string_view line) {
  struct Part {
    std::string_view text;
    int colour;
  };
  constexpr int kDefault = 15;
  std::vector<Part> parts;
  std::size_t pos = 0;
  while (pos < line.size()) {
    const bool last_part = static_cast<int>(parts.size()) == kMaxParts - 1;
    const std::size_t tilde = line.find('~', pos);
    if (tilde != pos) {
      // Unmarked text up to the next mark (the tenth part keeps the rest as it stands).
      const std::size_t end = (tilde == std::string_view::npos || last_part) ? line.size() : tilde;
      parts.push_back({line.substr(pos, end - pos), kDefault});
      pos = end;
      continue;
    }
    // A mark: "~", two digits of colour, one skipped character, the text, "~".
    const std::string_view digits = line.substr(pos + 1, 2);
    const std::size_t text_start = std::min(line.size(), pos + 4);
    std::size_t close = last_part ? std::string_view::npos : line.find('~', text_start);
    const std::size_t end = close == std::string_view::npos ? line.size() : close;
    parts.push_back({line.substr(text_start, end - text_start), MarkColour(digits)});
    pos = close == std::string_view::npos ? line.size() : close + 1;
  }

  // Each part in its colours, cut at the window's right edge.
  const int width = CurrentWindow().Width();
  int column = CursorColumn();
  const int row = CursorRow();
  for (const Part& part : parts) {
    if (part.colour == kMarkedRedOnGrey) {
      SetBackground(15);
      SetForeground(4);
    } else {
      SetBackground(1);
      SetForeground(part.colour);
    }
    const int room = std::max(0, width - column + 1);
    const std::string_view shown = part.text.substr(0, static_cast<std::size_t>(room));
    PutText(column, row, shown, CurrentAttribute());
    column += static_cast<int>(shown.size());
  }
  MoveCursor(std::min(column, width), row);
  WriteLine();
}

void ShowHelp(const std::string& file_name) {
  ScreenPanel panel;
  OpenPanel(panel, 1, 1, 80, 25, "", 0x07, 0x07, 0);
  HelpLegends();

  Help help;
  help.lines = LoadHelpLines(file_name);
  help.bottom = kHelpRows;
  DrawHelpPage(help);
  ParkCursor();

  while (true) {
    std::uint8_t key = ReadKeyCode();
    if (key == platform::kEsc) break;
    if (key != 0) continue;
    std::uint8_t scan = ReadKeyCode();
    MoveHelp(help, HelpKey(help, scan), scan);
  }

  SetTextWindow(1, 1, 80, 25);
  SetBackground(0);
  ClearWindow();
  ClosePanel(panel);
}

}  // namespace tui
