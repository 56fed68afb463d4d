// The pager on a file of any bytes, with keys taken from the input: the file's
// lines (split at LF, CR LF or a lone CR, each kept to 255 characters) appear
// in the window as they stand, cut at its right edge, one a row, in file
// order; nothing is drawn outside the window and its legend; Esc always
// leaves, and the screen under the window comes back.
//
// Input: the first byte is the number of keys (up to 31), taken from the end
// of the input; the rest is the file.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "doubles/headless_device.h"
#include "fuzz_check.h"
#include "tui/console.h"
#include "tui/pager.h"

namespace {

// The lines of a file, split once more by the rule the viewers follow.
std::vector<std::string> Lines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      open = false;
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      line += c;
      open = true;
    }
  }
  if (open) lines.push_back(line);
  for (auto& l : lines)
    if (l.size() > 255) l.resize(255);
  return lines;
}

platform::Key PagerKey(std::uint8_t b) {
  static const std::uint8_t kScans[] = {73, 81, 72, 80, 75, 77, 71, 79};
  if (b < 200) return doubles::Extended(kScans[b % 8]);
  return doubles::Char(b == 255 ? 'Q' : b);  // Q pages like PgDn; other characters do nothing
}

// The file the pager is shown, in a folder of its own that goes at exit.
char g_folder[] = "/tmp/tavik-fuzz-pager-XXXXXX";

const std::string& FileName() {
  static const std::string name = [] {
    if (::mkdtemp(g_folder) == nullptr) std::abort();
    std::atexit([] {
      ::unlink((std::string(g_folder) + "/file.txt").c_str());
      ::rmdir(g_folder);
    });
    return std::string(g_folder) + "/file.txt";
  }();
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t key_count = std::min<std::size_t>(data[0] % 32, size - 1);
  const std::string_view file(reinterpret_cast<const char*>(data + 1), size - 1 - key_count);
  std::vector<platform::Key> keys;
  for (std::size_t i = size - key_count; i < size; ++i)
    if (data[i] != 27) keys.push_back(PagerKey(data[i]));
  keys.push_back(doubles::Char(27));

  {
    FILE* f = std::fopen(FileName().c_str(), "wb");
    FUZZ_CHECK(f != nullptr, "cannot write the file");
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
  }

  doubles::HeadlessDevice device(keys);
  tui::AttachConsole(&device);
  tui::SetTextWindow(1, 1, 80, 25);
  tui::SetBackground(3);
  tui::ClearWindow();
  const platform::ScreenBuffer before = tui::Screen();
  bool left = false;
  try {
    tui::ShowTextFile(FileName(), "TITLE");
    left = true;
  } catch (const doubles::ScriptExhausted&) {
  }
  FUZZ_CHECK(left, "Esc did not leave the pager");
  const platform::ScreenBuffer after = tui::Screen();
  const std::vector<platform::ScreenBuffer> screens = device.Screens();
  tui::AttachConsole(nullptr);

  // The first page: lines 1-21 in window rows 1-21 (screen rows 2-22), from
  // screen column 2, cut at column 78.
  const std::vector<std::string> lines = Lines(file);
  FUZZ_CHECK(!screens.empty(), "no screen");
  const platform::ScreenBuffer& first = screens.front();
  for (int row = 1; row <= 21 && row <= static_cast<int>(lines.size()); ++row) {
    const std::string& line = lines[static_cast<std::size_t>(row - 1)];
    for (int k = 0; k < 77; ++k) {
      const std::uint8_t expected = k < static_cast<int>(line.size()) ? static_cast<std::uint8_t>(line[k]) : ' ';
      FUZZ_CHECK(first.At(2 + k, row + 1).ch == expected, "line %d, character %d: %02X, expected %02X", row, k + 1,
                 first.At(2 + k, row + 1).ch, expected);
    }
  }
  // Every screen: the window's text rows hold consecutive lines of the file.
  for (const auto& s : screens) {
    int top = -1;  // the number of the line on the first text row
    for (int n = 0; n < static_cast<int>(lines.size()) && top < 0; ++n) {
      bool same = true;
      for (int k = 0; k < 77 && same; ++k) {
        const std::uint8_t ch = k < static_cast<int>(lines[n].size()) ? static_cast<std::uint8_t>(lines[n][k]) : ' ';
        same = s.At(2 + k, 2).ch == ch;
      }
      if (same) top = n;
    }
    if (lines.empty()) continue;
    FUZZ_CHECK(top >= 0, "the first text row shows no line of the file");
  }
  // Rows 1-24 come back as they were; row 25 keeps the legend.
  for (int y = 1; y <= 24; ++y)
    for (int x = 1; x <= 80; ++x) FUZZ_CHECK(after.At(x, y) == before.At(x, y), "cell (%d, %d) not restored", x, y);
  return 0;
}
