// How a text-screen attribute looks on a terminal: the colour numbers and
// renditions for a terminal of 256, 16 or 8 colours, or none.  Pure.
#pragma once

#include <cstdint>

#include "platform/screen_buffer.h"

namespace platform {

// The colour order of the text screen is blue-green-red in bits 0-2; the
// terminal's (ANSI) order is red-green-blue.  Bit 3 (bright) is kept.
int DosToAnsi(int colour);

// The sixteen colours of the text screen as 0xRRGGBB.
std::uint32_t CgaRgb(int colour);

// The nearest colour of the xterm 256-colour cube (16-231) or grey ramp
// (232-255) to rgb; the first 16 are never chosen, terminals theme them.
int Nearest256(std::uint32_t rgb);

// The 256-colour number shown for a text-screen colour (0-15).
int CgaTo256(int colour);

struct CellLook {
  int foreground = -1;  // terminal colour number; -1: the terminal's own
  int background = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool operator==(const CellLook&) const = default;
};

// colours: 256, 16, 8, or 0 for a monochrome terminal (a light grey ground
// is reverse video, bright text bold, as a monochrome adapter shows colours).
CellLook LookOf(Attribute attribute, int colours);

}  // namespace platform
