/*
 * Keeps a picture in memory as one palette index per pixel, together with a list of the texts
 * drawn on it. Lines, fills and text all end in PutPixel, which drops points off the screen, so
 * callers may pass any coordinates. Colour, line style and thickness persist between calls until
 * changed or Reset.
 */
#include "picture/graphics_screen.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "picture/font8x8.h"

namespace picture {

namespace {

constexpr std::array<Rgb, 16> kPalette = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0xAA, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

// The dotted style: two pixels on, two off.
constexpr unsigned kDottedPattern = 0xCCCC;

// Takes long long so that sums beyond the range of int can be tested before they are narrowed.
bool OnScreen(long long x, long long y) {
  return x >= 0 && x < kGraphicsWidth && y >= 0 && y < kGraphicsHeight;
}

}  // namespace

const std::array<Rgb, 16>& StandardPalette() { return kPalette; }

void GraphicsScreen::Reset() {
  std::fill(pixels.begin(), pixels.end(), std::uint8_t{0});
  colour = 15;
  style = LineStyle::kSolid;
  thickness = kNormalWidth;
  texts.clear();
}

std::uint8_t GraphicsScreen::Pixel(int x, int y) const {
  if (!OnScreen(x, y)) return 0;
  return pixels[static_cast<std::size_t>(y) * kGraphicsWidth + static_cast<std::size_t>(x)];
}

void GraphicsScreen::PutPixel(int x, int y, int colour_index) {
  if (!OnScreen(x, y)) return;
  // Rows lie one after another; the mask keeps the index within the 16 palette entries, so 16
  // becomes 0.
  pixels[static_cast<std::size_t>(y) * kGraphicsWidth + static_cast<std::size_t>(x)] =
      static_cast<std::uint8_t>(colour_index & 0x0F);
}

void GraphicsScreen::SetColour(int colour_index) { colour = colour_index & 0x0F; }

void GraphicsScreen::SetLineStyle(LineStyle line_style, int width) {
  style = line_style;
  thickness = width == kThickWidth ? kThickWidth : kNormalWidth;
}

void GraphicsScreen::Fill(int x1, int y1, int x2, int y2, int colour_index) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  // Clipping comes after the corners are put in order; a rectangle wholly off the screen ends up
  // with its limits crossed and the loops do nothing.
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, MaxX());
  y2 = std::min(y2, MaxY());
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) PutPixel(x, y, colour_index);
  // A text is forgotten only when its whole box was filled over. One at x = 10 with a TextWidth of
  // 24 ends at 33: a fill up to column 33 can remove it, one up to 32 leaves it listed.
  std::erase_if(texts, [&](const GraphicsText& t) {
    const long long right = static_cast<long long>(t.x) + TextWidth(t.cp866) - 1;
    const long long bottom = static_cast<long long>(t.y) + 7;
    return t.x >= x1 && t.y >= y1 && right <= x2 && bottom <= y2;
  });
}

// Walks the line step by step along its longer axis; the other coordinate of
// step i is the nearest to the ideal line (an exact half going up).  Only the
// steps whose main coordinate lies on the screen are visited, so that ends far
// off the screen cost nothing, and the dotted pattern keeps its phase from the
// line's first pixel.
void GraphicsScreen::ThinLine(int x1, int y1, int x2, int y2) {
  // Widened first, since the difference of two int values may not fit in int.
  const long long dx = static_cast<long long>(x2) - x1, dy = static_cast<long long>(y2) - y1;
  const bool x_major = std::llabs(dx) >= std::llabs(dy);
  const long long major_start = x_major ? x1 : y1;
  const long long minor_start = x_major ? y1 : x1;
  const long long major_delta = x_major ? dx : dy, minor_delta = x_major ? dy : dx;
  const long long steps = std::llabs(major_delta);
  const int major_sign = major_delta < 0 ? -1 : 1, minor_sign = minor_delta < 0 ? -1 : 1;
  const long long minor_abs = std::llabs(minor_delta);
  const long long major_limit = x_major ? kGraphicsWidth - 1 : kGraphicsHeight - 1;

  // Steps i with 0 <= major_start + major_sign * i <= major_limit.
  long long first = 0, last = steps;
  // A line from x = -100 to x = 50 has 150 steps and starts at step 100, where x is 0. If no step
  // is on the screen, first exceeds last and the loop is skipped.
  if (major_sign > 0) {
    first = std::max(first, -major_start);
    last = std::min(last, major_limit - major_start);
  } else {
    first = std::max(first, major_start - major_limit);
    last = std::min(last, major_start);
  }
  for (long long i = first; i <= last; ++i) {
    // Step 0 tests bit 15 and is drawn, step 2 tests bit 13 and is skipped; the pattern repeats
    // every 16 steps.
    if (style == LineStyle::kDotted && ((kDottedPattern >> (15 - (i & 15))) & 1u) == 0) continue;
    long long offset = 0;
    // A single point has no steps; it keeps offset 0 and avoids dividing by zero.
    if (steps > 0) {
      // Rounds i * minor_abs / steps in whole numbers. For 4 across and 2 down the offsets are 0,
      // 1, 1, 2, 2. The sign is applied afterwards, so halves round away from the start and
      // swapping the ends can light other pixels. The doubled product can pass 64 bits, hence
      // __int128.
      const __int128 numerator = static_cast<__int128>(2) * i * minor_abs + steps;
      offset = static_cast<long long>(numerator / (static_cast<__int128>(2) * steps));
    }
    const long long major = major_start + major_sign * i;
    const long long minor = minor_start + minor_sign * offset;
    const long long x = x_major ? major : minor, y = x_major ? minor : major;
    // The loop limits bound only the main coordinate; the other one can still be off the screen.
    if (OnScreen(x, y)) PutPixel(static_cast<int>(x), static_cast<int>(y), colour);
  }
}

void GraphicsScreen::Line(int x1, int y1, int x2, int y2) {
  if (thickness != kThickWidth) {
    ThinLine(x1, y1, x2, y2);
    return;
  }
  const long long dx = static_cast<long long>(x2) - x1, dy = static_cast<long long>(y2) - y1;
  const bool x_major = std::llabs(dx) >= std::llabs(dy);
  // A thick line is three thin ones side by side, shifted across the longer axis: a horizontal
  // line at y = 10 covers rows 9 to 11. Equal deltas count as horizontal.
  for (int side = -1; side <= 1; ++side) {
    // Ends at the edge of int stay there; the line they draw is off the screen.
    auto shift = [side](int v) {
      long long s = static_cast<long long>(v) + side;
      return static_cast<int>(std::clamp<long long>(s, INT32_MIN, INT32_MAX));
    };
    if (x_major)
      ThinLine(x1, shift(y1), x2, shift(y2));
    else
      ThinLine(shift(x1), y1, shift(x2), y2);
  }
}

void GraphicsScreen::Rectangle(int x1, int y1, int x2, int y2) {
  // Each side starts where the last one ended, and the dotted pattern begins afresh at each
  // corner.
  Line(x1, y1, x2, y1);
  Line(x2, y1, x2, y2);
  Line(x2, y2, x1, y2);
  Line(x1, y2, x1, y1);
}

void GraphicsScreen::Text(int x, int y, std::string_view cp866) {
  // Recorded with the colour in force now, even if no pixel lands on the screen. Only the set bits
  // of a glyph are painted, so the background shows between them.
  if (!cp866.empty()) texts.push_back(GraphicsText{x, y, colour, std::string(cp866)});
  for (std::size_t k = 0; k < cp866.size(); ++k) {
    const Glyph8x8& glyph = kFont8x8[static_cast<unsigned char>(cp866[k])];
    const long long left = static_cast<long long>(x) + 8 * static_cast<long long>(k);
    // Later characters lie further right, so none can be visible; those left of the screen are
    // still walked, as a later one may reach it.
    if (left >= kGraphicsWidth) break;
    for (int row = 0; row < 8; ++row)
      for (int bit = 0; bit < 8; ++bit)
        if ((glyph[row] >> (7 - bit)) & 1) {
          const long long px = left + bit, py = static_cast<long long>(y) + row;
          if (OnScreen(px, py)) PutPixel(static_cast<int>(px), static_cast<int>(py), colour);
        }
  }
}

// Splits a row into four bit planes stored one after another, so out needs 4 * bytes_per_plane
// bytes. Colour 5 at column 10 sets 0x20 in byte 1 of planes 0 and 2.
void GraphicsScreen::ReadRowPlanes(int y, int x1, int x2, int bytes_per_plane, std::uint8_t* out) const {
  const std::size_t plane_size = bytes_per_plane > 0 ? static_cast<std::size_t>(bytes_per_plane) : 0;
  std::fill(out, out + 4 * plane_size, std::uint8_t{0});
  for (long long x = x1; x <= x2; ++x) {
    const long long column = x - x1;
    const std::size_t byte = static_cast<std::size_t>(column / 8);
    // Columns that do not fit in a plane are dropped, which keeps the writes inside out.
    if (byte >= plane_size) break;
    const int bit = 7 - static_cast<int>(column % 8);
    const std::uint8_t value = OnScreen(x, y) ? Pixel(static_cast<int>(x), y) : 0;
    for (int plane = 0; plane < 4; ++plane)
      if ((value >> plane) & 1) out[plane * plane_size + byte] |= static_cast<std::uint8_t>(1u << bit);
  }
}

}  // namespace picture
