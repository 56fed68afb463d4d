#include "platform/graphics_presenter_text.h"

#include <array>

namespace platform {

namespace {

constexpr int kBlockWidth = kGraphicsWidth / kScreenColumns;          // 8
constexpr int kBlockHeight = kGraphicsHeight / (2 * kTextPictureRows);  // 10
constexpr int kFeaturePixels = 4;

constexpr std::uint8_t kUpperHalf = 0xDF, kLowerHalf = 0xDC, kFullBlock = 0xDB;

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

}  // namespace

int SampleColour(const GraphicsScreen& screen, int x, int y) {
  std::array<int, 16> count{};
  for (int dy = 0; dy < kBlockHeight; ++dy)
    for (int dx = 0; dx < kBlockWidth; ++dx) ++count[screen.Pixel(x + dx, y + dy)];
  int commonest = 0;
  for (int c = 1; c < 16; ++c)
    if (count[c] > count[commonest]) commonest = c;
  int feature = -1;
  for (int c = 0; c < 16; ++c)
    if (c != commonest && count[c] >= kFeaturePixels && (feature < 0 || count[c] > count[feature])) feature = c;
  return feature >= 0 ? feature : commonest;
}

void RenderHalfBlocks(const GraphicsScreen& screen, ScreenBuffer& text, std::string_view caption) {
  for (int row = 1; row <= kTextPictureRows; ++row)
    for (int column = 1; column <= kScreenColumns; ++column) {
      const int x = (column - 1) * kBlockWidth, y = (row - 1) * 2 * kBlockHeight;
      text.At(column, row) = HalfBlockCell(SampleColour(screen, x, y), SampleColour(screen, x, y + kBlockHeight));
    }
  for (int column = 1; column <= kScreenColumns; ++column) {
    const std::size_t k = static_cast<std::size_t>(column - 1);
    text.At(column, kScreenRows) = Cell{k < caption.size() ? static_cast<std::uint8_t>(caption[k]) : std::uint8_t{' '}, 0x70};
  }
}

bool ShowAsText(const GraphicsScreen& screen, PresentContext& context) {
  if (context.text_screen == nullptr) return false;
  const ScreenBuffer saved = *context.text_screen;
  RenderHalfBlocks(screen, *context.text_screen, context.caption);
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
