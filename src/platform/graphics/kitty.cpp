/*
 * Turns a picture into escape sequences of the kitty graphics protocol and shows it through the
 * terminal. ShowWithKitty prefers the PNG file named in the context. When that yields nothing, it
 * expands the screen's palette indices to RGB and compresses them with zlib. Both ways end in
 * Base64 and then Chunked, which wraps the text in escape sequences. An empty string means failure
 * throughout, so the caller can fall back before anything is written to the terminal.
 */
#include "platform/graphics/kitty.h"

#include <zlib.h>

#include <cstdio>
#include <vector>

#include "core/shared_library.h"

namespace platform {

namespace {

// Base64 characters a chunk of the transmission carries at most.
constexpr std::size_t kChunk = 4096;

// zlib, loaded when the first picture is compressed, so that start-up maps
// one library fewer; without it the kitty way is not taken.
struct Zlib {
  // A pointer stays null when its function was not found; KittyImageSequence tests both before
  // calling either.
  decltype(&::compressBound) bound = nullptr;
  decltype(&::compress2) compress = nullptr;

  void Bind(core::SharedLibrary& library) {
    library.Resolve("compressBound", bound);
    library.Resolve("compress2", compress);
  }
};

const Zlib& ZlibLibrary() { return core::LoadOnFirstUse<Zlib>("libz.so.1"); }

}  // namespace

std::string Base64(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Written as i + 2 < size because size - 2 would wrap round for inputs shorter than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // One byte left gives two characters and "==", two bytes give three and "=". For example "M"
  // (0x4D) becomes 0x4D0000, whose top six-bit groups are 19 and 16: "TQ==".
  if (i < bytes.size()) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

namespace {

// The transmission in chunks: the first carries the keys, every one at most
// kChunk base64 characters.
std::string Chunked(const std::string& data, const std::string& keys) {
  std::string out;
  out.reserve(data.size() + keys.size() + (data.size() / kChunk + 1) * 12);
  for (std::size_t at = 0; at < data.size() || at == 0; at += kChunk) {
    // 5000 characters go out as 4096 with m=1 and 904 with m=0; exactly 4096 make a single chunk
    // with m=0. As kChunk is a multiple of 4, no base64 group is split between chunks.
    const bool more = at + kChunk < data.size();
    out += "\033_G";
    if (at == 0) out += keys + ",";
    out += more ? "m=1;" : "m=0;";
    out.append(data, at, kChunk);
    out += "\033\\";
    if (data.empty()) break;
  }
  return out;
}

std::string Placement(const PictureArea& area, unsigned id) {
  return "i=" + std::to_string(id) + ",c=" + std::to_string(area.columns) + ",r=" + std::to_string(area.rows) +
         ",C=1,q=2";
}

// The PNG file as it is, if it is one of a sensible size (the plot's is a few
// kilobytes); empty otherwise.
std::string ReadPng(const std::string& name) {
  constexpr std::size_t kLargest = 4 << 20;
  static constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
  std::FILE* f = name.empty() ? nullptr : std::fopen(name.c_str(), "rb");
  if (f == nullptr) return {};
  std::string bytes;
  char buffer[16384];
  // Reading stops soon after the limit is passed, so an oversized file costs at most one buffer
  // beyond kLargest in memory.
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && bytes.size() <= kLargest) bytes.append(buffer, n);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  // A file shorter than the signature compares unequal, so empty and truncated ones are refused
  // here too.
  if (failed || bytes.size() > kLargest || bytes.compare(0, 8, kSignature, 8) != 0) return {};
  return bytes;
}

}  // namespace

std::string KittyPngSequence(std::string_view png, const PictureArea& area, unsigned id) {
  if (png.empty()) return {};
  return Chunked(Base64(png), "a=T,f=100," + Placement(area, id));
}

std::string KittyImageSequence(const picture::GraphicsScreen& screen, const PictureArea& area, unsigned id) {
  std::string rgb;
  rgb.reserve(static_cast<std::size_t>(picture::kGraphicsWidth) * picture::kGraphicsHeight * 3);
  for (std::uint8_t index : screen.pixels) {
    const picture::Rgb& c = picture::StandardPalette()[index & 0x0F];
    rgb += static_cast<char>(c.r);
    rgb += static_cast<char>(c.g);
    rgb += static_cast<char>(c.b);
  }
  const Zlib& z = ZlibLibrary();
  if (z.bound == nullptr || z.compress == nullptr) return {};
  // packed_size goes in as the buffer's capacity and comes back as the compressed length; only
  // that many bytes are encoded.
  uLongf packed_size = z.bound(static_cast<uLong>(rgb.size()));
  std::vector<Bytef> packed(packed_size);
  if (z.compress(packed.data(), &packed_size, reinterpret_cast<const Bytef*>(rgb.data()),
                 static_cast<uLong>(rgb.size()), Z_BEST_SPEED) != Z_OK)
    return {};
  const std::string data =
      Base64(std::string_view(reinterpret_cast<const char*>(packed.data()), static_cast<std::size_t>(packed_size)));
  // Raw pixels carry no header, so s and v must state their dimensions, and o=z that they are
  // compressed.
  return Chunked(data, "a=T,f=24,o=z,s=" + std::to_string(picture::kGraphicsWidth) +
                           ",v=" + std::to_string(picture::kGraphicsHeight) + "," + Placement(area, id));
}

std::string KittyDeleteSequence(unsigned id) { return "\033_Ga=d,d=I,i=" + std::to_string(id) + ",q=2\033\\"; }

bool ShowWithKitty(const picture::GraphicsScreen& screen, PresentContext& context, const PictureArea& area) {
  // ShowThroughTerminal dereferences the terminal without a check of its own.
  if (context.terminal == nullptr) return false;
  // The PNG already written is the smallest form; the pixels compressed here
  // when there is none.
  std::string picture = KittyPngSequence(ReadPng(context.png_file), area, kKittyImageId);
  if (picture.empty()) picture = KittyImageSequence(screen, area, kKittyImageId);
  if (picture.empty()) return false;
  // The temporary removal sequence lives until this call returns, so the view of it is still valid
  // when the picture is removed.
  return ShowThroughTerminal(context, picture, KittyDeleteSequence(kKittyImageId));
}

}  // namespace platform
