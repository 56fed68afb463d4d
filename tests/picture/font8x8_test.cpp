/*
 * Compares the built-in table picture::kFont8x8 with the PSF console font installed on the
 * machine. FindFont picks a path, ReadFont unpacks the file, Parse turns its bytes into a Font,
 * and the first test compares those glyphs with the table code by code. Without an installed font
 * that test is skipped. The second test needs no font and only looks for empty glyphs.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/cp866.h"
#include "picture/font8x8.h"

namespace {

// The console font the table was made from, where the package put it.
std::string FindFont() {
  for (const char* folder : {"/usr/share/console-cyrillic", "/usr/share/consolefonts", "/usr/share/kbd/consolefonts"})
    for (const char* name : {"866_8x8.psf", "866_8x8.psf.gz"}) {
      const std::filesystem::path path = std::filesystem::path(folder) / name;
      if (std::filesystem::exists(path)) return path.string();
    }
  // An empty path makes the test skip instead of fail.
  return {};
}

// The path goes to the shell inside single quotes, so it must contain none itself. If the pipe
// cannot be opened the result is empty, which Parse reports as not a PSF font.
std::string ReadFont(const std::string& path) {
  const bool gzipped = path.ends_with(".gz");
  const std::string command = (gzipped ? "gzip -dc '" : "cat '") + path + "'";
  std::string data;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) data.append(buffer, n);
    ::pclose(p);
  }
  return data;
}

struct Font {
  // Both vectors are indexed by the glyph's position in the font.
  std::vector<picture::Glyph8x8> glyphs;
  std::vector<std::set<char32_t>> characters;  // empty without a Unicode table
};

// Low byte first: 0x34 0x12 gives 0x1234. The casts keep bytes from 0x80 up from being
// sign-extended; at + 1 must lie inside d.
unsigned Word(const std::string& d, std::size_t at) {
  return static_cast<unsigned char>(d[at]) | (static_cast<unsigned char>(d[at + 1]) << 8);
}
unsigned Long(const std::string& d, std::size_t at) { return Word(d, at) | (Word(d, at + 2) << 16); }

// PSF1 or PSF2 with 8x8 glyphs.
Font Parse(const std::string& d) {
  Font f;
  std::size_t offset = 0, count = 0, glyph_bytes = 8;
  bool table = false, psf2 = false;
  if (d.size() >= 4 && d.compare(0, 2, "\x36\x04") == 0) {
    count = (d[2] & 1) ? 512 : 256;
    table = (d[2] & 2) != 0;
    offset = 4;
    EXPECT_EQ(d[3], 8) << "glyph height";
  } else if (d.size() >= 32 && d.compare(0, 4, "\x72\xb5\x4a\x86") == 0) {
    psf2 = true;
    // The PSF2 header states its own length, so the glyphs are found behind a longer header too.
    offset = Long(d, 8);
    table = (Long(d, 12) & 1) != 0;
    count = Long(d, 16);
    glyph_bytes = Long(d, 20);
    EXPECT_EQ(Long(d, 24), 8u) << "glyph height";
    EXPECT_EQ(Long(d, 28), 8u) << "glyph width";
  } else {
    ADD_FAILURE() << "not a PSF font";
    return f;
  }
  // A file cut short yields fewer glyphs than count; the test's check for 256 catches that.
  for (std::size_t i = 0; i < count && offset + (i + 1) * glyph_bytes <= d.size(); ++i) {
    picture::Glyph8x8 g{};
    for (int r = 0; r < 8; ++r) g[r] = static_cast<std::uint8_t>(d[offset + i * glyph_bytes + r]);
    f.glyphs.push_back(g);
  }
  if (!table) return f;
  f.characters.resize(count);
  std::size_t at = offset + count * glyph_bytes, index = 0;
  if (!psf2) {
    for (; index < count && at + 1 < d.size(); at += 2) {
      const unsigned v = Word(d, at);
      if (v == 0xFFFF) ++index;
      else if (v != 0xFFFE) f.characters[index].insert(v);
    }
  } else {
    std::size_t i = at;
    while (index < count && i < d.size()) {
      const unsigned char b = static_cast<unsigned char>(d[i]);
      // 0xFF and 0xFE never occur in UTF-8, so they can stand as marks between the characters.
      if (b == 0xFF) { ++index; ++i; continue; }
      if (b == 0xFE) {  // sequences follow: skip them
        while (i < d.size() && static_cast<unsigned char>(d[i]) != 0xFF) ++i;
        // The 0xFF is left for the next round, which moves on to the next glyph.
        continue;
      }
      const char32_t ch = core::detail::DecodeUtf8(d.data(), d.size(), i);
      if (ch != 0xFFFFFFFF) f.characters[index].insert(ch);
    }
  }
  return f;
}

TEST(Font8x8, TableIsTheConsoleFontInCp866Order) {
  const std::string path = FindFont();
  if (path.empty()) GTEST_SKIP() << "866_8x8.psf not installed (console-cyrillic)";
  const Font font = Parse(ReadFont(path));
  ASSERT_GE(font.glyphs.size(), 256u);
  for (int code = 0; code < 256; ++code) {
    std::size_t index = static_cast<std::size_t>(code);
    // Where the font names its characters, the glyph of the code's character.
    // (the character shown, else the code itself as a character).
    std::vector<char32_t> names;
    if (code != 0) names.push_back(core::Cp866Glyph(static_cast<std::uint8_t>(code)));
    if (code < 0x80) names.push_back(static_cast<char32_t>(code));
    auto named = [&](std::size_t i) {
      for (char32_t c : names)
        if (font.characters[i].contains(c)) return true;
      return false;
    };
    // The glyph at the code's own position is kept if it bears one of the names. Otherwise the
    // search tries the shown character first, then the code itself, and takes the lowest position.
    // If nothing matches, index stays at the code.
    if (!font.characters.empty() && !names.empty() && !named(index)) {
      bool found = false;
      for (char32_t c : names) {
        for (std::size_t i = 0; i < font.characters.size() && !found; ++i)
          if (font.characters[i].contains(c)) index = i, found = true;
        if (found) break;
      }
    }
    EXPECT_EQ(picture::kFont8x8[code], font.glyphs[index]) << "code 0x" << std::hex << code;
  }
}

TEST(Font8x8, GlyphsAreNotBlank) {
  // Every printable code of CP866 but the blanks has pixels.
  for (int code = 0x21; code < 0x100; ++code) {
    if (code == 0x7F || code == 0xFF) continue;
    const auto& g = picture::kFont8x8[code];
    int set = 0;
    for (auto row : g) set += __builtin_popcount(row);
    EXPECT_GT(set, 0) << "code 0x" << std::hex << code;
  }
}

}  // namespace
