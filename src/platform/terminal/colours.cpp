#include "platform/terminal/colours.h"

#include <array>

namespace platform {

int DosToAnsi(int colour) {
  const int low = colour & 7;
  const int swapped = ((low & 1) << 2) | (low & 2) | ((low & 4) >> 2);
  return swapped | (colour & 8);
}

std::uint32_t CgaRgb(int colour) {
  static constexpr std::uint32_t kPalette[16] = {
      0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
      0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
  };
  return kPalette[colour & 15];
}

int Nearest256(std::uint32_t rgb) {
  static constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
  const int r = static_cast<int>((rgb >> 16) & 0xFF), g = static_cast<int>((rgb >> 8) & 0xFF),
            b = static_cast<int>(rgb & 0xFF);
  auto distance = [&](int rr, int gg, int bb) {
    return (rr - r) * (rr - r) + (gg - g) * (gg - g) + (bb - b) * (bb - b);
  };
  int best = 16, best_distance = 1 << 30;
  for (int i = 0; i < 216; ++i) {
    const int d = distance(kLevels[i / 36], kLevels[(i / 6) % 6], kLevels[i % 6]);
    if (d < best_distance) best = 16 + i, best_distance = d;
  }
  for (int i = 0; i < 24; ++i) {
    const int level = 8 + 10 * i;
    const int d = distance(level, level, level);
    if (d < best_distance) best = 232 + i, best_distance = d;
  }
  return best;
}

int CgaTo256(int colour) {
  // Searched once: the search costs more than drawing a cell.
  static const std::array<int, 16> kNearest = [] {
    std::array<int, 16> table{};
    for (int i = 0; i < 16; ++i) table[i] = Nearest256(CgaRgb(i));
    return table;
  }();
  return kNearest[colour & 15];
}

CellLook LookOf(Attribute attribute, int colours) {
  const int fg = attribute & 0x0F, bg = (attribute >> 4) & 0x07;
  CellLook look;
  look.blink = (attribute & 0x80) != 0;
  switch (colours) {
    case 256:
      look.foreground = CgaTo256(fg);
      look.background = CgaTo256(bg);
      break;
    case 16:
      look.foreground = DosToAnsi(fg);
      look.background = DosToAnsi(bg);
      break;
    case 8:
      look.foreground = DosToAnsi(fg & 7);
      look.background = DosToAnsi(bg);
      look.bold = (fg & 8) != 0;
      break;
    default:
      look.reverse = bg == 7;
      look.bold = (fg & 8) != 0;
      break;
  }
  return look;
}

}  // namespace platform
