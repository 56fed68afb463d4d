// The pictures read back by an independent reader (Pillow, from Debian's
// python3-pil) hold the framebuffer pixel for pixel.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <cstdio>
#include <fstream>
#include <string>

#include "calc/filter/plot.h"
#include "core/cp866.h"
#include "dialogue/plot_show.h"
#include "picture/pcx.h"
#include "picture/png_picture.h"
#include "support/session.h"

namespace {

constexpr const char* kPython = "/usr/bin/python3";

// Prints "same" when the picture file holds the 640x480 indices of the raw
// file and the standard palette, or what differs.
constexpr const char* kCompare = R"(
import sys
from PIL import Image
picture, raw = sys.argv[1], open(sys.argv[2], 'rb').read()
palette = [0x00,0x00,0x00, 0x00,0x00,0xAA, 0x00,0xAA,0x00, 0x00,0xAA,0xAA,
           0xAA,0x00,0x00, 0xAA,0x00,0xAA, 0xAA,0xAA,0x00, 0xAA,0xAA,0xAA,
           0x55,0x55,0x55, 0x55,0x55,0xFF, 0x55,0xFF,0x55, 0x55,0xFF,0xFF,
           0xFF,0x55,0x55, 0xFF,0x55,0xFF, 0xFF,0xFF,0x55, 0xFF,0xFF,0xFF]
image = Image.open(picture)
image.load()
if image.size != (640, 480):
    print('size', image.size); sys.exit()
rgb = image.convert('RGB')
bad = 0
for y in range(480):
    for x in range(640):
        i = raw[y * 640 + x]
        if rgb.getpixel((x, y)) != tuple(palette[3 * i:3 * i + 3]):
            if bad < 5: print('pixel', x, y, rgb.getpixel((x, y)), 'not colour', i)
            bad += 1
print('same' if bad == 0 else '%d pixels differ' % bad, image.format, image.mode)
)";

bool HavePillow() {
  return std::system((std::string(kPython) + " -c 'import PIL' >/dev/null 2>&1").c_str()) == 0;
}

std::string Output(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[512];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    ::pclose(p);
  }
  return out;
}

TEST(PictureFiles, DecodedByPillowEqualTheFramebuffer) {
  if (!HavePillow()) GTEST_SKIP() << "Pillow (python3-pil) not installed";
  testing_support::TempDir dir;
  // A resonance curve, and a strip of all sixteen colours so that every
  // combination of the four planes occurs.
  std::vector<calc::filter::ResponsePoint> table;
  for (int i = 0; i <= 40; ++i) {
    const long double f = 9e6L + 5e4L * i;
    table.push_back({f, 20 * std::log10(1 + std::pow((f - 1e7L) / 2e5L, 2.0L))});
  }
  picture::GraphicsScreen& g = dialogue::StartGraphics();
  calc::filter::PlotResponse(g, 30, 30, 600, 450, static_cast<std::int16_t>(table.size()), table);
  for (int c = 0; c < 16; ++c) g.Fill(605 + 2 * c, 100, 606 + 2 * c, 300, c);
  g.PutPixel(639, 0, 9);
  g.PutPixel(0, 479, 6);

  ASSERT_EQ(picture::SavePcx(g, "Noname.pcx", 0, 0, 639, 479), 0);
  ASSERT_EQ(picture::SavePng(g, "Noname.png"), 0);
  {
    std::ofstream raw("pixels.raw", std::ios::binary);
    raw.write(reinterpret_cast<const char*>(g.pixels.data()), static_cast<std::streamsize>(g.pixels.size()));
  }
  {
    std::ofstream script("compare.py");
    script << kCompare;
  }
  for (const char* file : {"Noname.pcx", "Noname.png"}) {
    const std::string out = Output(std::string(kPython) + " compare.py " + file + " pixels.raw 2>&1");
    EXPECT_EQ(out.substr(0, 5), "same ") << file << ": " << out;
  }
  EXPECT_NE(Output(std::string(kPython) + " compare.py Noname.pcx pixels.raw").find("PCX P"), std::string::npos);
  EXPECT_NE(Output(std::string(kPython) + " compare.py Noname.png pixels.raw").find("PNG P"), std::string::npos);
}

TEST(PictureFiles, PngThatCannotBeWritten) {
  testing_support::TempDir dir;
  picture::GraphicsScreen g;
  core::FileFailure failure;
  EXPECT_EQ(picture::SavePng(g, "no/such/folder/Noname.png", &failure), -1);
  EXPECT_FALSE(failure.reason.empty());
}

}  // namespace

namespace {

// Something other than a file in place of a picture: a FIFO (opening it would
// wait for a reader for ever) or a folder is left alone and told; a symbolic
// link is replaced by the picture, and the file it led to is not touched.
TEST(PictureFiles, AFifoAFolderOrALinkInPlaceOfAPicture) {
  picture::GraphicsScreen g;
  g.Fill(0, 0, 639, 479, 1);
  struct Saver {
    const char* name;
    std::function<int(const std::string&, core::FileFailure*)> save;
  };
  const Saver savers[] = {
      {"Noname.pcx",
       [&](const std::string& n, core::FileFailure* f) { return picture::SavePcx(g, n, 0, 0, 639, 479, f); }},
      {"Noname.png", [&](const std::string& n, core::FileFailure* f) { return picture::SavePng(g, n, f); }},
  };
  for (const Saver& saver : savers) {
    SCOPED_TRACE(saver.name);
    const std::string name = saver.name;
    {
      testing_support::TempDir dir;
      ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
      core::FileFailure failure;
      EXPECT_NE(saver.save(name, &failure), 0);
      EXPECT_EQ(failure.reason, std::string("это именованный канал, а не файл"_cp));
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator()), 1);
    }
    {
      testing_support::TempDir dir;
      std::filesystem::create_directory(name);
      core::FileFailure failure;
      EXPECT_NE(saver.save(name, &failure), 0);
      EXPECT_EQ(failure.reason, std::string("это каталог"_cp));
      EXPECT_TRUE(std::filesystem::is_directory(name));
    }
    {
      testing_support::TempDir dir;
      dir.Write("precious", "keep me");
      ASSERT_EQ(::symlink("precious", name.c_str()), 0);
      EXPECT_EQ(saver.save(name, nullptr), 0);
      EXPECT_EQ(dir.Read("precious"), "keep me");
      EXPECT_FALSE(std::filesystem::is_symlink(name));
      EXPECT_GT(std::filesystem::file_size(name), 100u);
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator()), 2);
    }
  }
}

}  // namespace
