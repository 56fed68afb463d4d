#include "platform/graphics_presenter_kitty.h"

#include <zlib.h>

#include <vector>

#include "platform/shared_library.h"

namespace platform {

namespace {

// Base64 characters a chunk of the transmission carries at most.
constexpr std::size_t kChunk = 4096;

// zlib, loaded when the first picture is compressed, so that start-up maps
// one library fewer; without it the kitty way is not taken.
struct Zlib {
  decltype(&::compressBound) bound = nullptr;
  decltype(&::compress2) compress = nullptr;

  void Bind(SharedLibrary& library) {
    library.Resolve("compressBound", bound);
    library.Resolve("compress2", compress);
  }
};

const Zlib& ZlibLibrary() { return LoadOnFirstUse<Zlib>("libz.so.1"); }

}  // namespace

std::string Base64(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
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

std::string KittyImageSequence(const GraphicsScreen& screen, const PictureArea& area, unsigned id) {
  std::string rgb;
  rgb.reserve(static_cast<std::size_t>(kGraphicsWidth) * kGraphicsHeight * 3);
  for (std::uint8_t index : screen.pixels) {
    const Rgb& c = StandardPalette()[index & 0x0F];
    rgb += static_cast<char>(c.r);
    rgb += static_cast<char>(c.g);
    rgb += static_cast<char>(c.b);
  }
  const Zlib& z = ZlibLibrary();
  if (z.bound == nullptr || z.compress == nullptr) return {};
  uLongf packed_size = z.bound(static_cast<uLong>(rgb.size()));
  std::vector<Bytef> packed(packed_size);
  if (z.compress(packed.data(), &packed_size, reinterpret_cast<const Bytef*>(rgb.data()),
                 static_cast<uLong>(rgb.size()), Z_BEST_SPEED) != Z_OK)
    return {};
  const std::string data =
      Base64(std::string_view(reinterpret_cast<const char*>(packed.data()), static_cast<std::size_t>(packed_size)));

  std::string out;
  for (std::size_t at = 0; at < data.size() || at == 0; at += kChunk) {
    const bool more = at + kChunk < data.size();
    out += "\033_G";
    if (at == 0)
      out += "a=T,f=24,o=z,s=" + std::to_string(kGraphicsWidth) + ",v=" + std::to_string(kGraphicsHeight) +
             ",i=" + std::to_string(id) + ",c=" + std::to_string(area.columns) + ",r=" +
             std::to_string(area.rows) + ",C=1,q=2,";
    out += more ? "m=1;" : "m=0;";
    out.append(data, at, kChunk);
    out += "\033\\";
    if (data.empty()) break;
  }
  return out;
}

std::string KittyDeleteSequence(unsigned id) { return "\033_Ga=d,d=I,i=" + std::to_string(id) + ",q=2\033\\"; }

bool ShowWithKitty(const GraphicsScreen& screen, PresentContext& context, const PictureArea& area) {
  if (context.terminal == nullptr) return false;
  const std::string picture = KittyImageSequence(screen, area, kKittyImageId);
  if (picture.empty()) return false;
  return ShowThroughTerminal(context, picture, KittyDeleteSequence(kKittyImageId));
}

}  // namespace platform
