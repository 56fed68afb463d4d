#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "core/cp866.h"
#include "picture/graphics_screen.h"
#include "picture/pcx.h"
#include "support/file_size_limit.h"
#include "support/session.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using picture::GraphicsScreen;
using picture::PcxOutput;

Bytes Repeat(std::initializer_list<std::uint8_t> pattern, int times) {
  Bytes out;
  for (int i = 0; i < times; ++i) out.insert(out.end(), pattern);
  return out;
}

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// An output that keeps every block handed to it.
struct Recorder {
  Bytes bytes;
  std::vector<std::size_t> blocks;
  PcxOutput Output() {
    PcxOutput out;
    out.write = [this](const std::uint8_t* data, std::size_t size) {
      bytes.insert(bytes.end(), data, data + size);
      blocks.push_back(size);
      return true;
    };
    return out;
  }
};

// The scan line of row 0 of a screen from x1 to x2, as the writer reads it.
Bytes ScanLine(const std::function<void(GraphicsScreen&)>& draw, int x1, int x2) {
  GraphicsScreen g;
  draw(g);
  const int bpl = picture::PcxBytesPerPlane(x1, x2);
  Bytes line(4 * static_cast<std::size_t>(bpl));
  g.ReadRowPlanes(0, x1, x2, bpl, line.data());
  return line;
}

TEST(PcxEncoding, RunLengthCases) {
  // 64 bytes, each unlike its neighbours: encoded as they are.
  Bytes alternating;
  for (int i = 0; i < 64; ++i) alternating.push_back(static_cast<std::uint8_t>(i % 2 ? 0x21 : 0x42));

  struct Case {
    const char* name;
    Bytes line;
    int repeat;  // the line encoded this many times into one output
    Bytes expected;  // the encoding of one line
    std::vector<std::size_t> blocks;
  };
  const Case cases[] = {
      {"a row of colour 15: five runs of 63 and one of 5",
       ScanLine([](GraphicsScreen& g) { g.Fill(0, 0, 639, 0, 15); }, 0, 639), 1,
       Repeat({0xFF, 0xFF}, 5) + Bytes{0xC5, 0xFF}, {12}},
      {"a row of colour 0", ScanLine([](GraphicsScreen&) {}, 0, 639), 1,
       Repeat({0xFF, 0x00}, 5) + Bytes{0xC5, 0x00}, {12}},
      {"64 equal bytes below 0xC0: a run of 63, then the byte alone", Bytes(64, 0x41), 1,
       {0xFF, 0x41, 0x41}, {3}},
      {"64 equal bytes of 0xC0 or more: the last one as 0xC1 and itself", Bytes(64, 0xE7), 1,
       {0xFF, 0xE7, 0xC1, 0xE7}, {4}},
      {"a lone 0xC3 between different neighbours", {0x01, 0xC3, 0x02}, 1, {0x01, 0xC1, 0xC3, 0x02}, {4}},
      {"a lone 0xC0, the smallest byte that needs a count", {0xC0, 0xBF}, 1, {0xC1, 0xC0, 0xBF}, {3}},
      {"two equal bytes are a run", {0x07, 0x07}, 1, {0xC2, 0x07}, {2}},
      // Blue at the right end of the row (the last four bytes of plane 0) and
      // green at its left end (the first four of plane 1): one run of 8.
      {"a run crossing from plane 0 into plane 1",
       ScanLine(
           [](GraphicsScreen& g) {
             g.Fill(608, 0, 639, 0, 1);
             g.Fill(0, 0, 31, 0, 2);
           },
           0, 639),
       1,
       Bytes{0xFF, 0x00, 0xCD, 0x00} + Bytes{0xC8, 0xFF} + Repeat({0xFF, 0x00}, 3) + Bytes{0xEF, 0x00}, {14}},
      {"an encoded size of exactly 4096: the last full block and nothing more", alternating, 64, alternating,
       {4096}},
      // Columns 3..12: ten pixels, two bytes a plane, the last six bits empty.
      {"a width not divisible by 8", ScanLine([](GraphicsScreen& g) { g.Fill(3, 0, 12, 0, 15); }, 3, 12), 1,
       Repeat({0xC1, 0xFF, 0xC1, 0xC0}, 4), {16}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder first;
    {
      PcxOutput out = first.Output();
      picture::EncodePcxScanLine(c.line.data(), c.line.size(), out);
      out.Finish();
    }
    if (!c.expected.empty()) {
      EXPECT_EQ(first.bytes, c.expected);
    }
    Recorder all;
    PcxOutput out = all.Output();
    for (int i = 0; i < c.repeat; ++i) picture::EncodePcxScanLine(c.line.data(), c.line.size(), out);
    out.Finish();
    if (!c.blocks.empty()) {
      EXPECT_EQ(all.blocks, c.blocks);
    }
  }

  // The 4097-byte case: a block of 4096 first, then the single byte left.
  Recorder over;
  PcxOutput out = over.Output();
  for (int i = 0; i < 64; ++i) picture::EncodePcxScanLine(alternating.data(), alternating.size(), out);
  const Bytes one{0x42};
  picture::EncodePcxScanLine(one.data(), one.size(), out);
  out.Finish();
  EXPECT_EQ(over.blocks, (std::vector<std::size_t>{4096, 1}));
}

TEST(PcxEncoding, RunsNeverCrossScanLines) {
  // Two rows of colour 15: each row ends its last run on its own.
  GraphicsScreen g;
  g.Fill(0, 0, 639, 1, 15);
  Recorder r;
  PcxOutput out = r.Output();
  picture::EncodePcxPicture(g, 0, 0, 639, 1, out);
  out.Finish();
  const Bytes row = Repeat({0xFF, 0xFF}, 5) + Bytes{0xC5, 0xFF};
  EXPECT_EQ(r.bytes, row + row);
}

TEST(PcxHeader, FullScreenBytes) {
  const auto h = picture::PcxHeader(0, 0, 639, 479);
  const Bytes expected_start = {10, 5, 1, 1, 0, 0, 0, 0, 0x7F, 0x02, 0xDF, 0x01, 0x80, 0x02, 0x5E, 0x01};
  EXPECT_EQ(Bytes(h.begin(), h.begin() + 16), expected_start);
  const Bytes palette = {0x00, 0x00, 0x00, 0x00, 0x00, 0xAA, 0x00, 0xAA, 0x00, 0x00, 0xAA, 0xAA,
                         0xAA, 0x00, 0x00, 0xAA, 0x00, 0xAA, 0xAA, 0xAA, 0x00, 0xAA, 0xAA, 0xAA,
                         0x55, 0x55, 0x55, 0x55, 0x55, 0xFF, 0x55, 0xFF, 0x55, 0x55, 0xFF, 0xFF,
                         0xFF, 0x55, 0x55, 0xFF, 0x55, 0xFF, 0xFF, 0xFF, 0x55, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(Bytes(h.begin() + 16, h.begin() + 64), palette);
  EXPECT_EQ(h[64], 0);   // reserved
  EXPECT_EQ(h[65], 4);   // planes
  EXPECT_EQ(h[66], 80);  // bytes per plane
  EXPECT_EQ(h[67], 0);
  EXPECT_EQ(Bytes(h.begin() + 68, h.end()), Bytes(60, 0));
}

TEST(PcxHeader, CornersAndRoundedUpBytesPerPlane) {
  struct Case {
    std::int16_t x1, y1, x2, y2;
    int bpl;
  };
  const Case cases[] = {{3, 7, 12, 9, 2}, {0, 0, 7, 0, 1}, {0, 0, 8, 0, 2}, {100, 200, 100, 200, 1}};
  for (const Case& c : cases) {
    const auto h = picture::PcxHeader(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(h[4] | (h[5] << 8), c.x1);
    EXPECT_EQ(h[6] | (h[7] << 8), c.y1);
    EXPECT_EQ(h[8] | (h[9] << 8), c.x2);
    EXPECT_EQ(h[10] | (h[11] << 8), c.y2);
    EXPECT_EQ(h[66] | (h[67] << 8), c.bpl) << c.x1 << ".." << c.x2;
  }
}

std::string Contents(const std::string& name) {
  std::string s;
  if (FILE* f = std::fopen(name.c_str(), "rb")) {
    char buffer[8192];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) s.append(buffer, n);
    std::fclose(f);
  }
  return s;
}

TEST(SavePcx, FileIsHeaderThenScanLines) {
  testing_support::TempDir dir;
  GraphicsScreen g;
  g.Fill(0, 0, 639, 479, 15);
  ASSERT_EQ(picture::SavePcx(g, "Noname.pcx", 0, 0, 639, 479), 0);
  const std::string file = Contents("Noname.pcx");
  const auto header = picture::PcxHeader(0, 0, 639, 479);
  ASSERT_EQ(file.size(), 128u + 480u * 12u);
  EXPECT_EQ(file.substr(0, 128), std::string(header.begin(), header.end()));
  EXPECT_EQ(file.substr(128, 12), "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xC5\xFF");

  // A later run overwrites the picture.
  g.Fill(0, 0, 639, 479, 0);
  ASSERT_EQ(picture::SavePcx(g, "Noname.pcx", 0, 0, 639, 479), 0);
  EXPECT_EQ(Contents("Noname.pcx").substr(128, 2), std::string("\xFF\x00", 2));
}

TEST(SavePcx, FileThatCannotBeCreated) {
  testing_support::TempDir dir;
  GraphicsScreen g;
  core::FileFailure failure;
  EXPECT_EQ(picture::SavePcx(g, "no/such/folder/Noname.pcx", 0, 0, 639, 479, &failure), -1);
  EXPECT_EQ(failure.action, std::string("Не удалось создать файл"_cp));
  EXPECT_FALSE(failure.reason.empty());
}

using testing_support::FileSizeLimit;

TEST(SavePcx, FailedWritesKeepTheOlderPictureAndLeaveNoTemporaryFile) {
  testing_support::TempDir dir;
  GraphicsScreen g;
  for (int y = 0; y < 480; ++y) g.Fill(0, y, 639, y, y % 16);  // 12 bytes a row, 5760 in all
  struct Case {
    const char* name;
    rlim_t limit;
    std::int16_t result;
  };
  const Case cases[] = {
      {"the header does not fit", 100, -1},
      {"the first block does not fit", 1000, -2},
      {"the last, partial block does not fit", 5000, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.Write("Noname.pcx", "an older picture");
    core::FileFailure failure;
    std::int16_t result;
    {
      FileSizeLimit limit(c.limit);
      result = picture::SavePcx(g, "Noname.pcx", 0, 0, 639, 479, &failure);
    }
    EXPECT_EQ(result, c.result);
    // The picture was being written beside it: the older one stays whole, and
    // nothing else is left in the folder.
    EXPECT_EQ(dir.Read("Noname.pcx"), "an older picture");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()),
              1);
    EXPECT_EQ(failure.action, std::string("Не удалось записать файл"_cp));
    EXPECT_FALSE(failure.reason.empty());
  }
}

}  // namespace
