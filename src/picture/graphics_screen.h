// The graphics screen: 640x480 pixels of 4-bit colour indices into the
// standard 16-colour palette, with the drawing operations of the response
// plot.  It always exists; whether the user can see it is the presenters'
// business (graphics_presenter.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace picture {

inline constexpr int kGraphicsWidth = 640;
inline constexpr int kGraphicsHeight = 480;

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// The standard 16-colour palette (entry 6 is 0xAA, 0xAA, 0x00).
const std::array<Rgb, 16>& StandardPalette();

enum class LineStyle {
  kSolid,
  kDotted,  // two pixels on, two off, restarting with every line
};

// Line thickness in pixels.
inline constexpr int kNormalWidth = 1;
inline constexpr int kThickWidth = 3;

// One text call as it was made: where, in which colour, which CP866 text.  A
// rendering in text cells writes these as characters instead of reading the
// letters back from the pixels.
struct GraphicsText {
  int x = 0, y = 0;  // top-left corner of the first 8x8 cell
  int colour = 15;
  std::string cp866;
  bool operator==(const GraphicsText&) const = default;
};

struct GraphicsScreen {
  // Colour indices 0..15, row by row from the top-left pixel.
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(kGraphicsWidth * kGraphicsHeight, 0);
  int colour = 15;                  // drawing colour of lines, outlines and text
  LineStyle style = LineStyle::kSolid;
  int thickness = kNormalWidth;
  // The text calls since the last Reset, in the order they were made; a Fill
  // that covers a text's cells wholly removes it.
  std::vector<GraphicsText> texts;

  int MaxX() const { return kGraphicsWidth - 1; }
  int MaxY() const { return kGraphicsHeight - 1; }

  // Back to the state the screen starts in: all black, colour 15, solid lines
  // of normal thickness, no texts.
  void Reset();

  std::uint8_t Pixel(int x, int y) const;        // 0 outside the screen
  void PutPixel(int x, int y, int colour_index);  // outside: ignored

  void SetColour(int colour_index);  // taken modulo 16
  // Thickness other than 3 is taken as 1.
  void SetLineStyle(LineStyle line_style, int width);

  // A solid bar in colour_index; the corners in either order, clipped to the
  // screen.  Ignores the drawing colour and line style.
  void Fill(int x1, int y1, int x2, int y2, int colour_index);
  // A line in the drawing colour and line style.  A thick line is three lines
  // side by side: one above and one below a mostly horizontal line, one left
  // and one right of a mostly vertical one.  Pixels off the screen are
  // dropped; the ends may lie anywhere in the range of int.
  void Line(int x1, int y1, int x2, int y2);
  // The four sides as lines.
  void Rectangle(int x1, int y1, int x2, int y2);
  // CP866 text in the 8x8 cell, (x, y) its top-left corner; the set pixels of
  // each glyph in the drawing colour, the others left as they are.  The call
  // is kept in texts.
  void Text(int x, int y, std::string_view cp866);
  static int TextWidth(std::string_view cp866) { return 8 * static_cast<int>(cp866.size()); }

  // Row y from x1 to x2 as four bit planes (colour bits 0 blue, 1 green, 2 red,
  // 3 intensity), bytes_per_plane bytes each, plane 0 first; the leftmost
  // pixel in bit 7 of the first byte of each plane.  Bits beyond x2, and
  // pixels off the screen, are 0.  out gets 4 * bytes_per_plane bytes.
  void ReadRowPlanes(int y, int x1, int x2, int bytes_per_plane, std::uint8_t* out) const;

 private:
  void ThinLine(int x1, int y1, int x2, int y2);
};

}  // namespace picture
