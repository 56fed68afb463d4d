// The sixel data of the picture, decoded again by libsixel's own decoder.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/cp866.h"
#include "picture/graphics_screen.h"
#include "platform/graphics/sixel.h"

namespace {

using picture::GraphicsScreen;

// libsixel's decoder, from its public API.
using DecodeRaw = int (*)(unsigned char* p, int len, unsigned char** pixels, int* width, int* height,
                          unsigned char** palette, int* colours, void* allocator);

// Null means either a missing library or a missing symbol, and the test skips on both. The handle
// stays open, so the returned pointer remains valid.
DecodeRaw Decoder() {
  void* library = ::dlopen("libsixel.so.1", RTLD_NOW | RTLD_LOCAL);
  return library != nullptr ? reinterpret_cast<DecodeRaw>(::dlsym(library, "sixel_decode_raw")) : nullptr;
}

picture::GraphicsScreen Picture() {
  picture::GraphicsScreen g;
  g.Fill(0, 0, 639, 479, 15);
  g.Fill(30, 30, 600, 450, 1);
  // Sixteen strips of 40 columns fill the 640-pixel width, so colours 0 to 15 all occur: c = 15
  // covers columns 600 to 639.
  for (int c = 0; c < 16; ++c) g.Fill(40 * c, 460, 40 * c + 39, 479, c);
  g.SetColour(4);
  g.Text(203, 18, "ЧАСТОТНАЯ ХАРАКТЕРИСТИКА ФСС"_cp);
  g.SetLineStyle(picture::LineStyle::kSolid, 3);
  g.SetColour(15);
  g.Line(30, 30, 329, 450);
  g.Line(329, 450, 600, 200);
  return g;
}

TEST(SixelPicture, DecodedByLibsixelEqualsThePicture) {
  const DecodeRaw decode = Decoder();
  if (decode == nullptr) GTEST_SKIP() << "libsixel not installed";
  const picture::GraphicsScreen picture = Picture();
  struct Case {
    int width, height;
  };
  for (const Case c : {Case{640, 480}, Case{1280, 960}, Case{320, 240}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    std::string sixel, error;
    ASSERT_TRUE(platform::EncodeSixel(picture, c.width, c.height, sixel, &error)) << error;
    ASSERT_TRUE(sixel.starts_with("\033P"));
    unsigned char *pixels = nullptr, *palette = nullptr;
    int width = 0, height = 0, colours = 0;
    // With a null allocator libsixel falls back on malloc, so the two buffers it hands back are
    // released below with std::free.
    ASSERT_EQ(decode(reinterpret_cast<unsigned char*>(sixel.data()), static_cast<int>(sixel.size()), &pixels, &width,
                     &height, &palette, &colours, nullptr),
              0);
    // The loop below indexes the decoder's buffer up to the expected picture's size, so a mismatch
    // has to stop the test here.
    ASSERT_EQ(width, c.width);
    ASSERT_EQ(height, c.height);
    const std::vector<std::uint8_t> expected = platform::ScalePicture(picture, c.width, c.height);
    int wrong = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const picture::Rgb& want = picture::StandardPalette()[expected[i]];
      // A decoded pixel is an index into the decoder's own palette, three bytes per colour. Its
      // numbering need not match the picture's, so colours are compared, not indexes.
      const unsigned char* got = palette + 3 * pixels[i];
      // Sixel colours travel in whole percent: 0xAA comes back within one or two.
      wrong += std::abs(got[0] - want.r) > 3 || std::abs(got[1] - want.g) > 3 || std::abs(got[2] - want.b) > 3;
    }
    EXPECT_EQ(wrong, 0);
    std::free(pixels);
    std::free(palette);
  }
}

TEST(SixelPicture, ScalingTakesTheNearestPixel) {
  picture::GraphicsScreen g;
  g.PutPixel(0, 0, 9);
  g.PutPixel(639, 479, 12);
  // Source pixel (0, 0) becomes a 2 by 2 block: indexes 0 and 1, then 1280, the start of the
  // second row. Index 2 already comes from the unpainted (1, 0).
  const auto doubled = platform::ScalePicture(g, 1280, 960);
  EXPECT_EQ(doubled[0], 9);
  EXPECT_EQ(doubled[1], 9);
  EXPECT_EQ(doubled[1280], 9);
  EXPECT_EQ(doubled[2], 0);
  EXPECT_EQ(doubled.back(), 12);
  const auto halved = platform::ScalePicture(g, 320, 240);
  EXPECT_EQ(halved[0], 9);
  EXPECT_EQ(halved.back(), 0);  // pixel (638, 478)
  // A zero width gives an empty result.
  EXPECT_TRUE(platform::ScalePicture(g, 0, 10).empty());
}

}  // namespace
