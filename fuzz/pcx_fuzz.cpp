// The PCX encoder on pictures made from the input: the encoded scan lines,
// decoded by the file format's rules, give back every pixel of the rectangle
// (four bit planes, padding bits 0); no run is longer than 63 bytes or
// crosses from one scan line to the next; a lone byte of 0xC0 or more is
// always written as a run of one; and the header tells the rectangle.
//
// Input: four bytes of corners (x1, y1, x2, y2 as offsets around the screen),
// then pixels, two a byte, from the top-left one; a short input repeats.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "fuzz_check.h"
#include "picture/graphics_screen.h"
#include "picture/pcx.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  picture::GraphicsScreen g;
  // Rectangles inside the screen mostly, some reaching past its edges.
  const int x1 = data[0] * 3 - 40, y1 = data[1] * 2 - 20;
  const int x2 = x1 + data[2] * 3 - 20, y2 = y1 + data[3] - 8;
  const std::uint8_t* pixels = data + 4;
  const std::size_t count = size - 4;
  // Only the rows the rectangle reads need pixels.
  const int first_row = std::clamp(y1, 0, picture::kGraphicsHeight),
            last_row = std::clamp(y2 + 1, 0, picture::kGraphicsHeight);
  for (int i = first_row * picture::kGraphicsWidth; i < last_row * picture::kGraphicsWidth; ++i) {
    const std::uint8_t b = pixels[(static_cast<std::size_t>(i) / 2) % count];
    // Long runs of one colour as well as busy pictures.
    const int colour = (b & 0x80) ? (b >> 3) & 15 : (i % 2 ? b >> 4 : b & 15);
    g.pixels[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(colour);
  }

  std::vector<std::uint8_t> encoded;
  picture::PcxOutput out;
  out.write = [&](const std::uint8_t* bytes, std::size_t n) {
    FUZZ_CHECK(n <= picture::kPcxBlockSize, "a block of %zu bytes", n);
    encoded.insert(encoded.end(), bytes, bytes + n);
    return true;
  };
  picture::EncodePcxPicture(g, x1, y1, x2, y2, out);
  out.Finish();

  const int bpl = picture::PcxBytesPerPlane(x1, x2);
  const int width = x2 - x1 + 1;
  FUZZ_CHECK(width <= 0 ? bpl == 0 : bpl == (width + 7) / 8, "bytes per plane %d for width %d", bpl, width);
  const auto header = picture::PcxHeader(static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y1),
                                              static_cast<std::int16_t>(x2), static_cast<std::int16_t>(y2));
  auto word = [&](int at) { return static_cast<std::int16_t>(header[at] | (header[at + 1] << 8)); };
  FUZZ_CHECK(header[0] == 10 && header[1] == 5 && header[2] == 1 && header[3] == 1 && header[65] == 4, "header");
  FUZZ_CHECK(word(4) == x1 && word(6) == y1 && word(8) == x2 && word(10) == y2, "corners in the header");
  FUZZ_CHECK(word(66) == bpl, "bytes per plane in the header");

  // Decode scan line by scan line and compare with the pixels.
  std::size_t at = 0;
  const std::size_t line_bytes = 4 * static_cast<std::size_t>(bpl);
  std::vector<std::uint8_t> line(line_bytes);
  for (int y = y1; y <= y2 && bpl > 0; ++y) {
    std::size_t filled = 0;
    while (filled < line_bytes) {
      FUZZ_CHECK(at < encoded.size(), "the data end inside scan line %d", y);
      std::uint8_t b = encoded[at++];
      std::size_t run = 1;
      if (b >= 0xC0) {
        run = b - 0xC0;
        FUZZ_CHECK(run >= 1 && run <= 63, "a run of %zu", run);
        FUZZ_CHECK(at < encoded.size(), "a run without its byte");
        b = encoded[at++];
        if (run == 1) FUZZ_CHECK(b >= 0xC0, "a run of one for the byte %02X, which stands for itself", b);
      }
      FUZZ_CHECK(filled + run <= line_bytes, "a run crosses from scan line %d to the next", y);
      for (std::size_t k = 0; k < run; ++k) line[filled++] = b;
    }
    for (int k = 0; k < bpl * 8; ++k) {
      const int x = x1 + k;
      int colour = 0;
      for (int plane = 0; plane < 4; ++plane) {
        const std::uint8_t byte = line[static_cast<std::size_t>(plane * bpl + k / 8)];
        if (byte & (0x80 >> (k % 8))) colour |= 1 << plane;
      }
      const bool inside = x <= x2 && x >= 0 && x < picture::kGraphicsWidth && y >= 0 && y < picture::kGraphicsHeight;
      const int expected = inside ? g.pixels[static_cast<std::size_t>(y * picture::kGraphicsWidth + x)] : 0;
      FUZZ_CHECK(colour == expected, "pixel (%d, %d): colour %d, expected %d", x, y, colour, expected);
    }
  }
  FUZZ_CHECK(at == encoded.size(), "%zu bytes after the last scan line", encoded.size() - at);
  return 0;
}
