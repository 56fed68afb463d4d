#include "tui/pager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <initializer_list>
#include <optional>
#include <utility>

#include "core/cp866.h"
#include "core/messages.h"
#include "core/text_file.h"
#include "tui/alert.h"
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

constexpr int kPageHeight = 21;  // text rows of a page; the last window row stays empty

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
              {core::Tr(" - конец   "_cp), 0},
              {"PageUp"_cp, 4},
              {core::Tr(" - страница вперед   "_cp), 0},
              {"Pagedown"_cp, 4},
              {core::Tr(" - страница назад "_cp), 0}});
}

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
    const Key pressed = ReadKey();
    const bool extended = pressed.code == 0;
    // An extended key by its scan code: capital I, Q, H, P, K, M act alike.
    const std::uint8_t key = extended ? pressed.scan : pressed.code;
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

}  // namespace

void ShowTextFile(const std::string& file_name, std::string_view title) {
  // Opened as the results file is written: never waiting on a FIFO, never
  // reading a device without end; anything but a regular file is told.
  std::string reason;
  const int fd = core::OpenRegularForReading(file_name, reason);
  if (fd < 0) {
    if (errno != 0) return RunPager(nullptr, title);  // no such file, no access, a folder: an empty pager
    return ShowAlert({std::string(core::Tr("Файл не удалось прочитать:"_cp)), core::Utf8ToCp866(file_name), reason});
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0) {
    // A file on disk is read by pages, as they are shown.
    FileSource source(fd);
    ShowSource(source, static_cast<std::uint64_t>(st.st_size), title);
  } else {
    RunPager(nullptr, title);
  }
  ::close(fd);
}

void ShowTextSource(TextSource& source, std::uint64_t size, std::string_view title) { ShowSource(source, size, title); }

void ShowTextLines(const std::vector<std::string>& lines, std::string_view title) {
  MemoryLines text(lines);
  RunPager(&text, title);
}

}  // namespace tui
