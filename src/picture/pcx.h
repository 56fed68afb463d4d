// The PCX picture of the response plot: version 5, run-length encoded, four
// bit planes of one bit per pixel (the 16-colour planar layout), with the
// standard palette in the header and nothing after the scan lines.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/text_file.h"
#include "picture/graphics_screen.h"

namespace picture {

inline constexpr std::size_t kPcxHeaderSize = 128;
inline constexpr std::size_t kPcxBlockSize = 4096;

// Bytes of one plane of a scan line from x1 to x2: (x2 - x1 + 1) / 8, rounded up.
int PcxBytesPerPlane(int x1, int x2);

// The 128 header bytes for the corners (x1, y1)-(x2, y2).
std::array<std::uint8_t, kPcxHeaderSize> PcxHeader(std::int16_t x1, std::int16_t y1, std::int16_t x2,
                                                    std::int16_t y2);

// The picture file while it is written: a temporary file beside the name,
// renamed over it when the picture is whole.
struct PcxFile {
  int fd = -1;
  std::string name;  // the temporary file; empty when nothing was created
  int error = 0;  // errno of the failure, 0 for a short write
};

// Creates a temporary file beside name and writes the header; the file stays
// open in file.  0 on success; the error number when creating or writing
// failed; -1 when fewer than 128 bytes were written.  On failure the file is
// closed and removed.
std::int16_t WritePcxHeader(PcxFile& file, const std::string& name, std::int16_t x1, std::int16_t y1,
                            std::int16_t x2, std::int16_t y2);

// The output buffer: encoded bytes gather in a 4096-byte block, which is
// handed to write when full; Finish hands over what is left (nothing when the
// buffer is empty).  After a failed write nothing more is written.
struct PcxOutput {
  std::function<bool(const std::uint8_t* data, std::size_t size)> write;
  std::array<std::uint8_t, kPcxBlockSize> block{};
  std::size_t fill = 0;
  bool failed = false;

  void Emit(std::uint8_t byte);
  void Finish();
};

// Run-length encodes one scan line (its four planes one after the other, as
// one sequence): runs of 2..63 equal bytes as 0xC0 + length and the byte, a
// lone byte of 0xC0 or more as 0xC1 and the byte, any other lone byte as
// itself.  Runs cross from plane to plane, never beyond the scan line.
void EncodePcxScanLine(const std::uint8_t* line, std::size_t size, PcxOutput& out);

// Encodes the scan lines of the screen's rectangle (x1, y1)-(x2, y2), top row
// first, one row read back at a time, into out (without Finish).
void EncodePcxPicture(const picture::GraphicsScreen& screen, int x1, int y1, int x2, int y2, PcxOutput& out);

// Writes the screen's rectangle (x1, y1)-(x2, y2) as a PCX file.  0 when the
// picture was written; -1 when the header step failed (no image data are
// written) or the name is a folder, FIFO or device; -2 when writing the image
// data failed.  The picture goes to a temporary file in the same folder that
// is renamed over the name (a symbolic link of that name is replaced, never
// its target); on failure the temporary file is removed, whatever had the
// name stays as it was, and failure, when given, tells why.
std::int16_t SavePcx(const picture::GraphicsScreen& screen, const std::string& name, std::int16_t x1, std::int16_t y1,
                     std::int16_t x2, std::int16_t y2, core::FileFailure* failure = nullptr);

}  // namespace picture
