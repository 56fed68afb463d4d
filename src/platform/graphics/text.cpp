#include "platform/graphics/text.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "core/cp866.h"
#include "picture/font8x8.h"

namespace platform {

namespace {

constexpr int kCellWidth = picture::kGraphicsWidth / kScreenColumns;      // 8
constexpr int kCellHeight = picture::kGraphicsHeight / kTextPictureRows;  // 20
constexpr int kDotWidth = kCellWidth / 2;                                 // 4
constexpr int kDotHeight = kCellHeight / 4;                               // 5

// The bit of the dot in column dx (0, 1) and row dy (0-3) of a braille cell.
constexpr std::uint8_t kDotBit[2][4] = {{0x01, 0x02, 0x04, 0x40}, {0x08, 0x10, 0x20, 0x80}};
constexpr std::uint8_t kUpperDots = 0x1B, kLowerDots = 0xE4;  // rows 0-1, rows 2-3

constexpr std::uint8_t kUpperHalf = 0xDF, kLowerHalf = 0xDC, kFullBlock = 0xDB;

int FloorDiv(long long a, int b) {
  long long q = a / b;
  if (a % b != 0 && a < 0) --q;
  return static_cast<int>(std::clamp<long long>(q, -1000000, 1000000));
}

// The pixels the texts set (and that still show a text's colour): they are
// written as characters, not as dots.
std::vector<bool> TextPixels(const picture::GraphicsScreen& screen) {
  std::vector<bool> mask(static_cast<std::size_t>(picture::kGraphicsWidth) * picture::kGraphicsHeight, false);
  for (const picture::GraphicsText& t : screen.texts)
    for (std::size_t k = 0; k < t.cp866.size(); ++k) {
      const picture::Glyph8x8& glyph = picture::kFont8x8[static_cast<unsigned char>(t.cp866[k])];
      const long long left = static_cast<long long>(t.x) + 8 * static_cast<long long>(k);
      if (left >= picture::kGraphicsWidth) break;
      for (int row = 0; row < 8; ++row)
        for (int bit = 0; bit < 8; ++bit) {
          const long long x = left + bit, y = static_cast<long long>(t.y) + row;
          if (((glyph[row] >> (7 - bit)) & 1) == 0 || x < 0 || y < 0 || x >= picture::kGraphicsWidth ||
              y >= picture::kGraphicsHeight)
            continue;
          if (screen.Pixel(static_cast<int>(x), static_cast<int>(y)) == (t.colour & 0x0F))
            mask[static_cast<std::size_t>(y) * picture::kGraphicsWidth + static_cast<std::size_t>(x)] = true;
        }
    }
  return mask;
}

// One braille cell of the mosaic from the 8x20 pixels at (x, y).
TextPictureCell MosaicCell(const picture::GraphicsScreen& screen, const std::vector<bool>& text_pixels, int x, int y) {
  auto counted = [&](int px, int py) {
    return !text_pixels[static_cast<std::size_t>(py) * picture::kGraphicsWidth + static_cast<std::size_t>(px)];
  };
  std::array<int, 16> count{};
  for (int dy = 0; dy < kCellHeight; ++dy)
    for (int dx = 0; dx < kCellWidth; ++dx)
      if (counted(x + dx, y + dy)) ++count[screen.Pixel(x + dx, y + dy)];
  int bg = 0;
  for (int c = 1; c < 16; ++c)
    if (count[c] > count[bg]) bg = c;
  int fg = -1;
  for (int c = 0; c < 16; ++c)
    if (c != bg && count[c] > 0 && (fg < 0 || count[c] > count[fg])) fg = c;
  if (fg < 0) return TextPictureCell{U' ', bg, bg};
  std::uint8_t dots = 0;
  for (int column = 0; column < 2; ++column)
    for (int row = 0; row < 4; ++row) {
      bool lit = false;
      for (int dy = 0; dy < kDotHeight && !lit; ++dy)
        for (int dx = 0; dx < kDotWidth && !lit; ++dx) {
          const int px = x + column * kDotWidth + dx, py = y + row * kDotHeight + dy;
          lit = counted(px, py) && screen.Pixel(px, py) == fg;
        }
      if (lit) dots |= kDotBit[column][row];
    }
  return TextPictureCell{kBrailleBlank + dots, fg, bg};
}

// Writes the texts on the rows nearest to them, the best fitting first.
void PlaceTexts(const picture::GraphicsScreen& screen, TextPicture& picture) {
  struct Placing {
    const picture::GraphicsText* text;
    int centre;  // pixel row of the text's middle
    int first_column;
    int misfit;  // pixels between the middle and the nearest row's middle
  };
  auto row_centre = [](int row) { return (row - 1) * kCellHeight + kCellHeight / 2; };
  std::vector<Placing> placing;
  for (const picture::GraphicsText& t : screen.texts) {
    const int centre = static_cast<int>(std::clamp<long long>(static_cast<long long>(t.y) + 4, -1000000, 1000000));
    const int nearest = std::clamp(FloorDiv(centre, kCellHeight) + 1, 1, kTextPictureRows);
    placing.push_back({&t, centre, FloorDiv(static_cast<long long>(t.x) + kCellWidth / 2, kCellWidth) + 1,
                       std::abs(centre - row_centre(nearest))});
  }
  std::stable_sort(placing.begin(), placing.end(),
                   [](const Placing& a, const Placing& b) { return a.misfit < b.misfit; });

  std::vector<bool> taken(static_cast<std::size_t>(kScreenColumns) * kTextPictureRows, false);
  auto column_of = [](const Placing& p, std::size_t k) {
    return static_cast<long long>(p.first_column) + static_cast<long long>(k);
  };
  auto visible = [](long long column) { return column >= 1 && column <= kScreenColumns; };
  auto free_on = [&](const Placing& p, int row) {
    for (std::size_t k = 0; k < p.text->cp866.size(); ++k) {
      const long long column = column_of(p, k);
      if (visible(column) && taken[static_cast<std::size_t>((row - 1) * kScreenColumns + (column - 1))]) return false;
    }
    return true;
  };
  for (const Placing& p : placing) {
    std::array<int, kTextPictureRows> rows{};
    for (int r = 1; r <= kTextPictureRows; ++r) rows[r - 1] = r;
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
      return std::abs(p.centre - row_centre(a)) < std::abs(p.centre - row_centre(b));
    });
    int row = rows[0];
    for (int r : rows)
      if (free_on(p, r)) {
        row = r;
        break;
      }
    for (std::size_t k = 0; k < p.text->cp866.size(); ++k) {
      const long long column = column_of(p, k);
      if (!visible(column)) continue;
      const int c = static_cast<int>(column);
      taken[static_cast<std::size_t>((row - 1) * kScreenColumns + (c - 1))] = true;
      TextPictureCell& cell = picture.At(c, row);
      cell.glyph = core::Cp866Glyph(static_cast<std::uint8_t>(p.text->cp866[k]));
      cell.fg = p.text->colour & 0x0F;
    }
  }
}

// A text cell whose upper half shows colour top and lower half bottom.  The
// background of a cell has only the eight dark colours, so a bright colour
// goes into the foreground.
Cell HalfBlockCell(int top, int bottom) {
  if (top == bottom) {
    if (top < 8) return Cell{' ', static_cast<Attribute>(top << 4)};
    return Cell{kFullBlock, static_cast<Attribute>(top)};
  }
  if (bottom < 8) return Cell{kUpperHalf, static_cast<Attribute>(top | (bottom << 4))};
  if (top < 8) return Cell{kLowerHalf, static_cast<Attribute>(bottom | (top << 4))};
  // Two bright colours: the lower one shown in its dark form.
  return Cell{kUpperHalf, static_cast<Attribute>(top | ((bottom & 7) << 4))};
}

// The ANSI number (red, green, blue in bits 0-2) of a palette colour (blue,
// green, red).
int Ansi(int colour) { return ((colour & 1) << 2) | (colour & 2) | ((colour & 4) >> 2); }

// The SGR that changes the colours from fg, bg (-1: not known) to want_fg,
// want_bg, with only what changes; want_fg -1: any foreground will do (a
// blank shows none).  "" when nothing changes.
std::string SgrChange(int& fg, int& bg, int want_fg, int want_bg) {
  std::string params;
  if (want_fg >= 0 && want_fg != fg) {
    params = std::to_string((want_fg < 8 ? 30 : 90) + Ansi(want_fg));
    fg = want_fg;
  }
  if (want_bg != bg) {
    if (!params.empty()) params += ';';
    params += std::to_string((want_bg < 8 ? 40 : 100) + Ansi(want_bg));
    bg = want_bg;
  }
  return params.empty() ? std::string() : "\033[" + params + "m";
}

bool ShowsNoForeground(char32_t glyph) { return glyph == U' ' || glyph == kBrailleBlank; }

}  // namespace

std::string TextPicture::RowUtf8(int row) const {
  std::string out;
  for (int column = 1; column <= kScreenColumns; ++column) core::AppendUtf8(out, At(column, row).glyph);
  return out;
}

TextPicture RenderTextPicture(const picture::GraphicsScreen& screen, std::string_view caption) {
  TextPicture picture;
  const std::vector<bool> text_pixels = TextPixels(screen);
  for (int row = 1; row <= kTextPictureRows; ++row)
    for (int column = 1; column <= kScreenColumns; ++column)
      picture.At(column, row) = MosaicCell(screen, text_pixels, (column - 1) * kCellWidth, (row - 1) * kCellHeight);
  PlaceTexts(screen, picture);
  for (int column = 1; column <= kScreenColumns; ++column) {
    const std::size_t k = static_cast<std::size_t>(column - 1);
    const std::uint8_t code = k < caption.size() ? static_cast<std::uint8_t>(caption[k]) : std::uint8_t{' '};
    picture.At(column, kScreenRows) = TextPictureCell{core::Cp866Glyph(code), 0, 7};
  }
  return picture;
}

std::string TextPictureBytes(const TextPicture& picture, const TerminalGeometry& geometry) {
  const int columns = std::clamp(geometry.columns > 0 ? geometry.columns : kScreenColumns, 1, kScreenColumns);
  const int terminal_rows = geometry.rows > 0 ? geometry.rows : kScreenRows;
  const int caption_row = std::min(terminal_rows, kScreenRows);
  const int picture_rows = std::min(kTextPictureRows, caption_row - 1);
  std::string out;
  int fg = -1, bg = -1;  // the terminal's colours as set along the rows
  auto write_row = [&](int source_row, int at_row, int width) {
    out += "\033[" + std::to_string(at_row) + ";1H";
    for (int column = 1; column <= width; ++column) {
      const TextPictureCell& cell = picture.At(column, source_row);
      out += SgrChange(fg, bg, ShowsNoForeground(cell.glyph) ? -1 : cell.fg, cell.bg);
      core::AppendUtf8(out, cell.glyph);
    }
  };
  for (int row = 1; row <= picture_rows; ++row) write_row(row, row, columns);
  // The caption stops short of the last cell, so that nothing scrolls.
  write_row(kScreenRows, caption_row, std::max(1, columns - 1));
  out += "\033[0m";
  return out;
}

void PutTextPicture(const TextPicture& picture, ScreenBuffer& text) {
  for (int row = 1; row <= kScreenRows; ++row)
    for (int column = 1; column <= kScreenColumns; ++column) {
      const TextPictureCell& cell = picture.At(column, row);
      const int fg = cell.fg & 0x0F, bg = cell.bg & 0x0F;
      Cell& out = text.At(column, row);
      if (cell.glyph >= kBrailleBlank && cell.glyph <= kBrailleBlank + 0xFF) {
        const auto dots = static_cast<std::uint8_t>(cell.glyph - kBrailleBlank);
        const bool upper = (dots & kUpperDots) != 0, lower = (dots & kLowerDots) != 0;
        out = HalfBlockCell(upper ? fg : bg, lower ? fg : bg);
      } else if (cell.glyph == U' ' && row <= kTextPictureRows) {
        out = HalfBlockCell(bg, bg);
      } else {
        const int code = core::UnicodeToCp866(cell.glyph);
        out = Cell{static_cast<std::uint8_t>(code >= 0 ? code : '?'), static_cast<Attribute>(fg | ((bg & 7) << 4))};
      }
    }
}

bool ShowAsText(const picture::GraphicsScreen& screen, PresentContext& context) {
  const TextPicture picture = RenderTextPicture(screen, context.caption);
  if (context.terminal != nullptr) {
    // The caption is part of the rendering, in its colours.
    PresentContext raw = context;
    raw.caption.clear();
    if (ShowThroughTerminal(raw, TextPictureBytes(picture, context.terminal->Geometry()), "\033[0m")) return true;
  }
  if (context.text_screen == nullptr) return false;
  const ScreenBuffer saved = *context.text_screen;
  PutTextPicture(picture, *context.text_screen);
  context.text_screen->cursor_visible = false;
  try {
    context.wait_for_space();
  } catch (...) {
    *context.text_screen = saved;
    throw;
  }
  *context.text_screen = saved;
  return true;
}

}  // namespace platform
