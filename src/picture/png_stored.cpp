// The PNG picture where there is no libpng (the Windows program): the same
// pixels, palette and 4-bit rows as the libpng writer's, in a zlib stream of
// stored (uncompressed) deflate blocks.  The file is larger than libpng's
// and decodes to the same picture.
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/cp866.h"
#include "core/messages.h"
#include "core/text_file.h"
#include "picture/png_picture.h"

namespace picture {

namespace {

std::uint32_t Crc32(std::string_view bytes) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (const char b : bytes) c = table[(c ^ static_cast<unsigned char>(b)) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::uint32_t Adler32(std::string_view bytes) {
  std::uint32_t a = 1, b = 0;
  for (const char byte : bytes) {
    a = (a + static_cast<unsigned char>(byte)) % 65521;
    b = (b + a) % 65521;
  }
  return (b << 16) | a;
}

void PutBigEndian(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

void PutChunk(std::string& out, const char* type, std::string_view data) {
  PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
  std::string typed(type, 4);
  typed.append(data);
  out += typed;
  PutBigEndian(out, Crc32(typed));
}

// The zlib stream of raw in stored blocks of at most 65535 bytes.
std::string StoredZlib(std::string_view raw) {
  std::string z = "\x78\x01";
  std::size_t at = 0;
  do {
    const std::size_t n = raw.size() - at < 65535 ? raw.size() - at : 65535;
    const bool last = at + n == raw.size();
    z += static_cast<char>(last ? 1 : 0);
    z += static_cast<char>(n & 0xFF);
    z += static_cast<char>(n >> 8);
    z += static_cast<char>(~n & 0xFF);
    z += static_cast<char>((~n >> 8) & 0xFF);
    z.append(raw.substr(at, n));
    at += n;
  } while (at < raw.size());
  PutBigEndian(z, Adler32(raw));
  return z;
}

std::string EncodePng(const picture::GraphicsScreen& screen) {
  // Each row: filter type 0, then two pixels a byte, the left one in the high nibble.
  std::string raw;
  raw.reserve(static_cast<std::size_t>(kGraphicsHeight) * (kGraphicsWidth / 2 + 1));
  for (int y = 0; y < kGraphicsHeight; ++y) {
    raw += '\0';
    for (int x = 0; x < kGraphicsWidth; x += 2)
      raw += static_cast<char>((screen.Pixel(x, y) << 4) | screen.Pixel(x + 1, y));
  }
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string header;
  PutBigEndian(header, kGraphicsWidth);
  PutBigEndian(header, kGraphicsHeight);
  header += std::string("\x04\x03\x00\x00\x00", 5);  // 4 bits, indexed, deflate, no filter choice, no interlace
  PutChunk(png, "IHDR", header);
  std::string palette;
  for (const auto& c : StandardPalette()) {
    palette += static_cast<char>(c.r);
    palette += static_cast<char>(c.g);
    palette += static_cast<char>(c.b);
  }
  PutChunk(png, "PLTE", palette);
  PutChunk(png, "IDAT", StoredZlib(raw));
  PutChunk(png, "IEND", {});
  return png;
}

}  // namespace

int SavePng(const picture::GraphicsScreen& screen, const std::string& name, core::FileFailure* failure) {
  // A folder or device of that name is left alone, and nothing is made.
  if (const auto kind = core::KindOfName(name); !core::DescribeKind(kind).empty() && kind != core::NameKind::kLink) {
    if (failure != nullptr)
      *failure = {std::string(core::Text(core::Msg::kCouldNotCreateFile)), core::DescribeKind(kind)};
    return -1;
  }
  // Written to a temporary file beside the name and renamed over it when whole.
  if (auto reason = core::ReplaceFileBytes(name, EncodePng(screen))) {
    if (failure != nullptr) *failure = {std::string(core::Text(core::Msg::kCouldNotWriteFile)), *reason};
    return -1;
  }
  return 0;
}

}  // namespace picture
