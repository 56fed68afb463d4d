#include "tui/help_viewer.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/cp866.h"
#include "core/data_files.h"
#include "core/messages.h"
#include "core/number_read.h"
#include "core/text_file.h"
#include "tui/console.h"
#include "tui/window.h"

namespace tui {

namespace {

using platform::scan::kDown;
using platform::scan::kEnd;
using platform::scan::kHome;
using platform::scan::kPgDn;
using platform::scan::kPgUp;
using platform::scan::kUp;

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
  WriteAt(3, 2, core::Tr("Home - начало  ESC - конец  PgUp"_cp));
  WriteText(core::Tr(" - страница вперед   PgDn - страница назад "_cp));
  SetForeground(4);
  WriteAt(3, 2, "Home");
  WriteAt(18, 2, "End");
  WriteAt(31, 2, "PgUp");
  WriteAt(56, 2, "PgDn");

  SetTextWindow(1, 1, 80, 2);
  SetBackground(7);
  ClearWindow();
  SetForeground(0);
  WriteAt(5, 1, core::Tr("ESC - Выход  Управление движением"_cp));
  WriteText(core::Tr(" текста стрелки \"вверх\",\"вниз\""_cp));
  SetForeground(4);
  WriteAt(5, 1, "ESC");
  WriteAt(55, 1, core::Tr("вверх"_cp));
  WriteAt(63, 1, core::Tr("вниз"_cp));

  SetForeground(15);
  SetTextWindow(1, 2, 80, 24);
  SetBackground(1);
  ClearWindow();
}

// The help file's lines, as many as the viewer shows; none, with the reason
// (CP866) in `reason`, for a file that cannot be read.
std::vector<std::string> LoadHelpLines(const std::string& file_name, std::string& reason) {
  std::vector<std::string> lines;
  if (auto read = core::ReadTextLines(file_name, core::ReadError::kKeepWhatWasRead, &reason)) {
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

// The red box of a help file that is not there or cannot be read, over the
// empty page, laid out as the program's other red boxes (a long line broken
// every 70 characters).
// It waits for no key: the viewer's keys stay as they are, Esc leaves, and
// the panel takes the box away with the viewer.
void ShowMissingFileBox(const std::vector<std::string>& lines) {
  constexpr std::size_t kMaxWidth = 70;
  std::vector<std::string> shown;
  for (const auto& line : lines)
    for (std::size_t i = 0; i < line.size() || (i == 0 && line.empty()); i += kMaxWidth)
      shown.push_back(line.substr(i, kMaxWidth));
  shown.resize(std::min<std::size_t>(shown.size(), kHelpRows - 2));
  std::size_t width = 30;
  for (const auto& line : shown) width = std::max(width, line.size());
  const int inner_width = static_cast<int>(width) + 2;
  const int x1 = (80 - inner_width) / 2 + 1;
  const int height = static_cast<int>(shown.size());
  const int y1 = std::max(4, (24 - height) / 2);
  TextWindow w;
  OpenBox(w, x1, y1, x1 + inner_width - 1, y1 + height - 1, 4, 15, 2, 15, "");
  for (int i = 0; i < height; ++i) WriteCentered(1, i + 1, inner_width, shown[static_cast<std::size_t>(i)]);
}

// A colour mark's number: two characters read as an integer; anything else is 0.
int MarkColour(std::string_view digits) { return static_cast<std::uint8_t>(core::ReadInteger(digits)); }

}  // namespace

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

std::vector<std::string> MissingDataFileLines(std::string_view what, std::string_view file_name,
                                              std::string_view consequence) {
  const std::vector<std::string> folders = core::DataFileFolders();
  std::vector<std::string> lines = {std::string(what) + ":", core::Utf8ToCp866(file_name)};
  lines.push_back(std::string(core::Tr("Искали в текущем каталоге "_cp)) + core::Utf8ToCp866(folders.front()));
  if (folders.size() > 1)
    lines.push_back(std::string(core::Tr("и в каталоге данных "_cp)) + core::Utf8ToCp866(folders.back()));
  if (!consequence.empty()) {
    lines.emplace_back();
    lines.emplace_back(consequence);
  }
  return lines;
}

void ShowHelp(const std::string& file_name) {
  ScreenPanel panel;
  OpenPanel(panel, 1, 1, 80, 25, "", 0x07, 0x07, 0);
  HelpLegends();

  Help help;
  std::string reason;
  help.lines = LoadHelpLines(file_name, reason);
  help.bottom = kHelpRows;
  DrawHelpPage(help);
  ParkCursor();

  if (!core::DataFileFound(file_name)) {
    ShowMissingFileBox(MissingDataFileLines(core::Tr("Файл помощи не найден"_cp), file_name));
    ParkCursor();
  } else if (!reason.empty()) {  // there, but too large or unreadable
    ShowMissingFileBox({std::string(core::Tr("Файл помощи не удалось прочитать:"_cp)), core::Utf8ToCp866(file_name), reason});
    ParkCursor();
  }

  while (true) {
    const Key key = ReadKey();
    if (key.code == platform::kEsc) break;
    if (key.code != 0) continue;
    MoveHelp(help, HelpKey(help, key.scan), key.scan);
  }

  SetTextWindow(1, 1, 80, 25);
  SetBackground(0);
  ClearWindow();
  ClosePanel(panel);
}

}  // namespace tui
