#include "core/cp866.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <cerrno>
#include <optional>
#include <string>

namespace core {
namespace {

// The system's own codec, so that the expectations do not come from our table.
class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Iconv() {
    if (ok()) iconv_close(cd_);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // The whole input converted, or nullopt when iconv refuses any of it.
  std::optional<std::string> Convert(std::string in) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::string out(in.size() * 4 + 16, '\0');
    char* src = in.data();
    std::size_t src_left = in.size();
    char* dst = out.data();
    std::size_t dst_left = out.size();
    if (iconv(cd_, &src, &src_left, &dst, &dst_left) == static_cast<std::size_t>(-1)) return std::nullopt;
    out.resize(out.size() - dst_left);
    return out;
  }

 private:
  iconv_t cd_;
};

char32_t FromUtf32Le(const std::string& s) {
  char32_t cp = 0;
  for (int i = 3; i >= 0; --i) cp = (cp << 8) | static_cast<unsigned char>(s[static_cast<std::size_t>(i)]);
  return cp;
}

std::string ToUtf32Le(char32_t cp) {
  std::string s(4, '\0');
  for (std::size_t i = 0; i < 4; ++i) s[i] = static_cast<char>((cp >> (8 * i)) & 0xFF);
  return s;
}

std::string AllCodes() {
  std::string all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  return all;
}

TEST(Cp866Test, CodecAgreesWithIconvForAll256Codes) {
  Iconv decode("UTF-32LE", "CP866");
  ASSERT_TRUE(decode.ok()) << "iconv has no CP866";
  for (int c = 0; c < 256; ++c) {
    SCOPED_TRACE(c);
    auto code = static_cast<std::uint8_t>(c);
    std::optional<std::string> unicode = decode.Convert(std::string(1, static_cast<char>(c)));
    ASSERT_TRUE(unicode.has_value());
    ASSERT_EQ(unicode->size(), 4u);
    EXPECT_EQ(Cp866ToUnicode(code), FromUtf32Le(*unicode));
    EXPECT_EQ(UnicodeToCp866(Cp866ToUnicode(code)), c);
  }
}

TEST(Cp866Test, CharactersWithoutACodeAgreeWithIconv) {
  Iconv encode("CP866", "UTF-32LE");
  ASSERT_TRUE(encode.ok());
  // Every character of the basic plane: iconv's answer and ours must match.
  for (char32_t ch = 0; ch < 0x10000; ++ch) {
    if (ch >= 0xD800 && ch <= 0xDFFF) continue;
    std::optional<std::string> code = encode.Convert(ToUtf32Le(ch));
    int expected = code ? static_cast<unsigned char>((*code)[0]) : -1;
    ASSERT_EQ(UnicodeToCp866(ch), expected) << "U+" << std::hex << static_cast<unsigned>(ch);
  }
  EXPECT_EQ(UnicodeToCp866(0x1F600), -1);
  EXPECT_EQ(UnicodeToCp866(0x110000), -1);
}

TEST(Cp866Test, GlyphsOfTheControlCodes) {
  const char32_t controls[] = U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
  static_assert(sizeof controls / sizeof controls[0] == 33);
  for (int c = 0; c < 0x20; ++c) EXPECT_EQ(Cp866Glyph(static_cast<std::uint8_t>(c)), controls[c]) << c;
  EXPECT_EQ(Cp866Glyph(0x7F), U'⌂');
  for (int c = 0x20; c < 256; ++c) {
    if (c == 0x7F) continue;
    EXPECT_EQ(Cp866Glyph(static_cast<std::uint8_t>(c)), Cp866ToUnicode(static_cast<std::uint8_t>(c))) << c;
  }
  // No code puts a control character on the terminal.
  for (int c = 0; c < 256; ++c) {
    char32_t g = Cp866Glyph(static_cast<std::uint8_t>(c));
    EXPECT_FALSE(g < 0x20 || (g >= 0x7F && g < 0xA0)) << c;
  }
  // The glyphs are pictures only: text conversion keeps the controls.
  EXPECT_EQ(UnicodeToCp866(U'☺'), -1);
  EXPECT_EQ(UnicodeToCp866(U'⌂'), -1);
}

TEST(Cp866Test, Utf8RoundTripOfAllCodes) {
  Iconv to_utf8("UTF-8", "CP866");
  ASSERT_TRUE(to_utf8.ok());
  const std::string all = AllCodes();
  std::string utf8 = Cp866ToUtf8(all);
  EXPECT_EQ(std::optional<std::string>(utf8), to_utf8.Convert(all));
  EXPECT_EQ(Utf8ToCp866(utf8), all);
}

TEST(Cp866Test, Utf8Texts) {
  struct Case {
    const char* name;
    std::string utf8;
    std::string cp866;
  };
  const Case cases[] = {
      {"ASCII", "Noname.res", "Noname.res"},
      {"Russian", "Выход", "\x82\xEB\xE5\xAE\xA4"},
      {"Yo and box drawing", "Ёё╔═╗░", "\xF0\xF1\xC9\xCD\xBB\xB0"},
      {"no CP866 form", "é€A😀", "A"},
      {"stray continuation", "A\x80" "B", "AB"},
      {"invalid lead byte", "\xFF" "A\xFE", "A"},
      {"truncated at the end", "A\xD0", "A"},
      {"truncated before ASCII", "\xD0" "A", "A"},
      {"truncated three-byte form", "\xE2\x95" "B", "B"},
      {"overlong NUL", std::string("\xC0\x80", 2), ""},
      {"overlong slash", "\xE0\x80\xAF", ""},
      {"surrogate", "\xED\xA0\x80" "x", "x"},
      {"above U+10FFFF", "\xF4\x90\x80\x80" "y", "y"},
      {"mixed", "A\xD0\x9F\xFF" "B", "A\x8F" "B"},
      {"NUL kept", std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8ToCp866(c.utf8), c.cp866);
  }
}

TEST(Cp866Test, AppendUtf8) {
  struct Case {
    char32_t ch;
    const char* utf8;
  };
  const Case cases[] = {
      {U'A', "A"},        {0x44F, "я"},       {0x2591, "░"},
      {0x1F600, "😀"},    {0xD800, "\uFFFD"}, {0x110000, "\uFFFD"},
  };
  for (const auto& c : cases) {
    std::string out = "x";
    AppendUtf8(out, c.ch);
    EXPECT_EQ(out, std::string("x") + c.utf8) << static_cast<unsigned>(c.ch);
  }
}

TEST(Cp866Test, CompileTimeLiterals) {
  constexpr auto exit_item = "Выход"_cp;
  static_assert(exit_item.size() == 5);
  static_assert(static_cast<unsigned char>(exit_item.view()[0]) == 0x82);
  EXPECT_EQ(std::string(exit_item), "\x82\xEB\xE5\xAE\xA4");
  std::string_view title = "ГЛАВНОЕ МЕНЮ № 1 ░▒▓"_cp;
  EXPECT_EQ(title, Utf8ToCp866("ГЛАВНОЕ МЕНЮ № 1 ░▒▓"));
  EXPECT_EQ(Cp866ToUtf8(title), "ГЛАВНОЕ МЕНЮ № 1 ░▒▓");
}

}  // namespace
}  // namespace core
