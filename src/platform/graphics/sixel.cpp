#include "platform/graphics/sixel.h"

#include "core/shared_library.h"

namespace platform {

namespace {

// The few entry points of libsixel's public API the encoding needs; its
// objects stay opaque.
extern "C" {
using SixelStatus = int;
using SixelWrite = int (*)(char* data, int size, void* priv);
using OutputNew = SixelStatus (*)(void** output, SixelWrite write, void* priv, void* allocator);
using OutputUnref = void (*)(void* output);
using DitherNew = SixelStatus (*)(void** dither, int colours, void* allocator);
using DitherUnref = void (*)(void* dither);
using DitherSetPalette = void (*)(void* dither, unsigned char* palette);
using DitherSetPixelFormat = void (*)(void* dither, int format);
using Encode = SixelStatus (*)(unsigned char* pixels, int width, int height, int depth, void* dither, void* output);
using FormatError = const char* (*)(SixelStatus status);
}

constexpr int kPixelFormatPal8 = 0x40 | 0x03;  // one palette index a byte
constexpr bool Failed(SixelStatus status) { return (status & 0x1000) != 0; }

struct Sixel {
  bool loaded = false;
  std::string error;
  OutputNew output_new = nullptr;
  OutputUnref output_unref = nullptr;
  DitherNew dither_new = nullptr;
  DitherUnref dither_unref = nullptr;
  DitherSetPalette set_palette = nullptr;
  DitherSetPixelFormat set_pixel_format = nullptr;
  Encode encode = nullptr;
  FormatError format_error = nullptr;

  void Bind(core::SharedLibrary& library) {
    if (!library.loaded()) {
      error = library.load_error();
      return;
    }
    loaded = library.Resolve("sixel_output_new", output_new) && library.Resolve("sixel_output_unref", output_unref) &&
             library.Resolve("sixel_dither_new", dither_new) && library.Resolve("sixel_dither_unref", dither_unref) &&
             library.Resolve("sixel_dither_set_palette", set_palette) &&
             library.Resolve("sixel_dither_set_pixelformat", set_pixel_format) &&
             library.Resolve("sixel_encode", encode) && library.Resolve("sixel_helper_format_error", format_error);
    if (!loaded) error = "libsixel has no " + library.missing();
  }
};

// Loaded on first use and kept for the rest of the run.
const Sixel& Library() { return core::LoadOnFirstUse<Sixel>("libsixel.so.1"); }

extern "C" int AppendSixel(char* data, int size, void* priv) {
  static_cast<std::string*>(priv)->append(data, static_cast<std::size_t>(size));
  return size;
}

}  // namespace

std::vector<std::uint8_t> ScalePicture(const picture::GraphicsScreen& screen, int width, int height) {
  std::vector<std::uint8_t> out;
  if (width <= 0 || height <= 0) return out;
  out.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    const int source_y = static_cast<int>(static_cast<long long>(y) * picture::kGraphicsHeight / height);
    for (int x = 0; x < width; ++x) {
      const int source_x = static_cast<int>(static_cast<long long>(x) * picture::kGraphicsWidth / width);
      out[static_cast<std::size_t>(y) * width + x] = screen.Pixel(source_x, source_y);
    }
  }
  return out;
}

bool EncodeSixel(const picture::GraphicsScreen& screen, int width, int height, std::string& out, std::string* error) {
  const Sixel& lib = Library();
  auto fail = [&](std::string why) {
    if (error != nullptr) *error = std::move(why);
    return false;
  };
  if (!lib.loaded) return fail(lib.error);
  std::vector<std::uint8_t> pixels = ScalePicture(screen, width, height);
  if (pixels.empty()) return fail("empty picture");

  unsigned char palette[16 * 3];
  for (int i = 0; i < 16; ++i) {
    palette[3 * i] = picture::StandardPalette()[i].r;
    palette[3 * i + 1] = picture::StandardPalette()[i].g;
    palette[3 * i + 2] = picture::StandardPalette()[i].b;
  }
  out.clear();
  void* output = nullptr;
  void* dither = nullptr;
  SixelStatus status = lib.output_new(&output, AppendSixel, &out, nullptr);
  if (!Failed(status)) status = lib.dither_new(&dither, 16, nullptr);
  if (!Failed(status)) {
    lib.set_palette(dither, palette);
    lib.set_pixel_format(dither, kPixelFormatPal8);
    status = lib.encode(pixels.data(), width, height, 8, dither, output);
  }
  if (dither != nullptr) lib.dither_unref(dither);
  if (output != nullptr) lib.output_unref(output);
  if (Failed(status)) {
    const char* why = lib.format_error(status);
    return fail(why != nullptr ? why : "libsixel failed");
  }
  return !out.empty() || fail("libsixel wrote nothing");
}

bool ShowWithSixel(const picture::GraphicsScreen& screen, PresentContext& context, const PictureArea& area) {
  if (context.terminal == nullptr) return false;
  std::string picture;
  if (!EncodeSixel(screen, area.pixel_width, area.pixel_height, picture)) return false;
  return ShowThroughTerminal(context, picture, {});
}

}  // namespace platform
