#include "tui/alert.h"

#include <algorithm>

#include "core/cp866.h"
#include "tui/console.h"
#include "tui/menu.h"
#include "tui/window.h"

namespace tui {

void ShowAlert(const std::vector<std::string>& lines) {
  constexpr std::size_t kMaxWidth = 70;
  constexpr std::size_t kMaxLines = 16;
  std::vector<std::string> shown;
  for (const auto& line : lines) {
    // Long texts (a file name with its path) are broken over several rows.
    for (std::size_t i = 0; i < line.size() || (i == 0 && line.empty()); i += kMaxWidth)
      shown.push_back(line.substr(i, kMaxWidth));
    if (shown.size() >= kMaxLines) break;
  }
  shown.resize(std::min(shown.size(), kMaxLines));
  std::size_t width = 30;
  for (const auto& line : shown) width = std::max(width, line.size());
  const int inner_width = static_cast<int>(width) + 2;
  const int x1 = (80 - inner_width) / 2 + 1;
  const int height = static_cast<int>(shown.size());
  const int y1 = std::max(2, (24 - height) / 2);

  const WindowState outer = SaveWindowState();
  ShowCursor(false);
  TextWindow w;
  OpenBox(w, x1, y1, x1 + inner_width - 1, y1 + height - 1, 4, 15, 2, 15, "");
  for (int i = 0; i < height; ++i) WriteCentered(1, i + 1, inner_width, shown[static_cast<std::size_t>(i)]);
  PressSpacePrompt();
  WaitForKey(platform::kSpace);
  CloseWindow(w);
  RestoreWindowState(outer);
  ShowCursor(true);
}

}  // namespace tui
