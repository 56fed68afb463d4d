#include "core/cp866.h"

#include <algorithm>

namespace core {
namespace {

// The screen glyphs of the control codes 0x00-0x1F (0x00 shows as a blank).
constexpr char16_t kControlGlyphs[32] = {
    u' ', u'☺', u'☻', u'♥', u'♦', u'♣', u'♠', u'•', u'◘', u'○', u'◙', u'♂', u'♀', u'♪', u'♫', u'☼',
    u'►', u'◄', u'↕', u'‼', u'¶', u'§', u'▬', u'↨', u'↑', u'↓', u'→', u'←', u'∟', u'↔', u'▲', u'▼',
};
constexpr char16_t kDeleteGlyph = u'⌂';

// The upper half sorted by code point, for the way back from Unicode.
struct UpperEntry {
  char16_t unicode;
  std::uint8_t code;
};

constexpr std::array<UpperEntry, 128> MakeUpperIndex() {
  std::array<UpperEntry, 128> index{};
  for (int i = 0; i < 128; ++i)
    index[static_cast<std::size_t>(i)] = {detail::kUpperHalf[i], static_cast<std::uint8_t>(0x80 + i)};
  std::sort(index.begin(), index.end(),
            [](const UpperEntry& a, const UpperEntry& b) { return a.unicode < b.unicode; });
  return index;
}

constexpr std::array<UpperEntry, 128> kUpperIndex = MakeUpperIndex();

}  // namespace

char32_t Cp866ToUnicode(std::uint8_t code) {
  return code < 0x80 ? char32_t{code} : char32_t{detail::kUpperHalf[code - 0x80]};
}

char32_t Cp866Glyph(std::uint8_t code) {
  if (code < 0x20) return kControlGlyphs[code];
  if (code == 0x7F) return kDeleteGlyph;
  return Cp866ToUnicode(code);
}

int UnicodeToCp866(char32_t ch) {
  if (ch < 0x80) return static_cast<int>(ch);
  if (ch > 0xFFFF) return -1;
  auto it = std::lower_bound(kUpperIndex.begin(), kUpperIndex.end(), ch,
                             [](const UpperEntry& e, char32_t c) { return e.unicode < c; });
  return it != kUpperIndex.end() && it->unicode == ch ? it->code : -1;
}

std::string Utf8ToCp866(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    char32_t cp = detail::DecodeUtf8(utf8.data(), utf8.size(), i);
    if (cp == 0xFFFFFFFF) continue;
    int code = UnicodeToCp866(cp);
    if (code >= 0) out += static_cast<char>(static_cast<unsigned char>(code));
  }
  return out;
}

std::string Cp866ToUtf8(std::string_view cp866) {
  std::string out;
  out.reserve(cp866.size() * 2);
  for (char c : cp866) AppendUtf8(out, Cp866ToUnicode(static_cast<std::uint8_t>(c)));
  return out;
}

void AppendUtf8(std::string& out, char32_t ch) {
  if ((ch >= 0xD800 && ch <= 0xDFFF) || ch > 0x10FFFF) ch = 0xFFFD;  // no UTF-8 form
  auto put = [&out](char32_t byte) { out += static_cast<char>(static_cast<unsigned char>(byte)); };
  if (ch < 0x80) {
    put(ch);
  } else if (ch < 0x800) {
    put(0xC0 | (ch >> 6));
    put(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    put(0xE0 | (ch >> 12));
    put(0x80 | ((ch >> 6) & 0x3F));
    put(0x80 | (ch & 0x3F));
  } else {
    put(0xF0 | (ch >> 18));
    put(0x80 | ((ch >> 12) & 0x3F));
    put(0x80 | ((ch >> 6) & 0x3F));
    put(0x80 | (ch & 0x3F));
  }
}

}  // namespace core
