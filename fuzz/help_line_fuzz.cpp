// One help line of any bytes written with its colour marks on the headless
// console, at any column of the help viewer's text area.  Only the cursor's
// row changes, from the cursor on; every cell written holds a byte of the
// line, on blue or (colour 99) light grey; the cursor ends at the start of the
// next row; and a line without marks is written as it stands, white on blue,
// cut at the right edge.
#include <cstdint>
#include <string>
#include <string_view>

#include "doubles/headless_device.h"
#include "fuzz_check.h"
#include "tui/console.h"
#include "tui/help_viewer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int column = 1 + data[0] % 80, row = 1 + data[1] % 19;  // text rows 1-19: no scrolling
  std::string_view line(reinterpret_cast<const char*>(data + 2), size - 2);
  if (line.size() > 90) line = line.substr(0, 90);  // the viewer keeps 90 characters

  doubles::HeadlessDevice device;
  tui::AttachConsole(&device);
  tui::SetTextWindow(1, 3, 80, 23);
  tui::SetBackground(1);
  tui::SetForeground(15);
  tui::ClearWindow();
  const platform::ScreenBuffer before = tui::Screen();
  tui::MoveCursor(column, row);
  tui::WriteMarkedLine(line);
  const platform::ScreenBuffer& after = tui::Screen();

  FUZZ_CHECK(after.cursor_x == 1 && after.cursor_y == row + 1, "cursor at (%d, %d) after row %d", after.cursor_x,
             after.cursor_y, row);
  for (int y = 1; y <= platform::kScreenRows; ++y)
    for (int x = 1; x <= platform::kScreenColumns; ++x) {
      const platform::Cell& was = before.At(x, y);
      const platform::Cell& now = after.At(x, y);
      const bool on_row = y == row + 2 && x >= column;
      if (!on_row) {
        FUZZ_CHECK(now == was, "cell (%d, %d) changed off the cursor's row", x, y);
        continue;
      }
      if (now == was) continue;
      FUZZ_CHECK(line.find(static_cast<char>(now.ch)) != std::string_view::npos, "cell (%d, %d) holds %02X, not in the line", x, y,
                 now.ch);
      const int background = (now.attr >> 4) & 7;
      FUZZ_CHECK(background == 1 || background == 7, "cell (%d, %d) background %d", x, y, background);
    }
  if (line.find('~') == std::string_view::npos) {
    const std::string expected(line.substr(0, static_cast<std::size_t>(80 - column + 1)));
    std::string shown;
    for (int x = column; x < column + static_cast<int>(expected.size()); ++x) {
      shown += static_cast<char>(after.At(x, row + 2).ch);
      FUZZ_CHECK(after.At(x, row + 2).attr == 0x1F, "unmarked text at column %d not white on blue", x);
    }
    FUZZ_CHECK(shown == expected, "an unmarked line not written as it stands");
  }
  tui::AttachConsole(nullptr);
  return 0;
}
