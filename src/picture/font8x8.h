// The 8x8 character cell of the graphics screen: one glyph per CP866 code.
#pragma once

#include <array>
#include <cstdint>

namespace picture {

// Eight rows, top first; bit 7 of a row is its leftmost pixel.
using Glyph8x8 = std::array<std::uint8_t, 8>;

// Converted from a packaged CP866 console font by scripts/make_font8x8.py.
extern const std::array<Glyph8x8, 256> kFont8x8;

}  // namespace picture
