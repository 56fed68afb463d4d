// CP866, the code page of every text inside the program.
//
// Texts are std::string of CP866 bytes.  Russian literals are written in UTF-8 in
// the source and turned into CP866 at compile time with the _cp suffix:
//     std::string_view title = "ГЛАВНОЕ МЕНЮ"_cp;
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace core {

// Unicode of each CP866 code as a text codec sees it (0x00-0x1F and 0x7F are the
// ASCII controls, as iconv has them).
char32_t Cp866ToUnicode(std::uint8_t code);

// The glyph a CP866 code shows on the screen: like Cp866ToUnicode, but the
// controls 0x01-0x1F and 0x7F are their printable glyphs (smileys, arrows, the
// house) and 0x00 is a blank, so that no byte can put a control on a terminal.
char32_t Cp866Glyph(std::uint8_t code);

// The CP866 code of a Unicode character, or -1 when it has none.
int UnicodeToCp866(char32_t ch);

// Whole texts.  Characters without a CP866 form are dropped from the result;
// invalid UTF-8 bytes are dropped too.
std::string Utf8ToCp866(std::string_view utf8);
std::string Cp866ToUtf8(std::string_view cp866);

// Appends the UTF-8 form of a code point (U+FFFD for a surrogate or a value
// above U+10FFFF, which have none).
void AppendUtf8(std::string& out, char32_t ch);

namespace detail {

// The upper half of CP866 (0x80-0xFF) in Unicode; shared by run-time and
// compile-time conversion.
inline constexpr char16_t kUpperHalf[128] = {
    u'А', u'Б', u'В', u'Г', u'Д', u'Е', u'Ж', u'З', u'И', u'Й', u'К', u'Л', u'М', u'Н', u'О', u'П',
    u'Р', u'С', u'Т', u'У', u'Ф', u'Х', u'Ц', u'Ч', u'Ш', u'Щ', u'Ъ', u'Ы', u'Ь', u'Э', u'Ю', u'Я',
    u'а', u'б', u'в', u'г', u'д', u'е', u'ж', u'з', u'и', u'й', u'к', u'л', u'м', u'н', u'о', u'п',
    u'░', u'▒', u'▓', u'│', u'┤', u'╡', u'╢', u'╖', u'╕', u'╣', u'║', u'╗', u'╝', u'╜', u'╛', u'┐',
    u'└', u'┴', u'┬', u'├', u'─', u'┼', u'╞', u'╟', u'╚', u'╔', u'╩', u'╦', u'╠', u'═', u'╬', u'╧',
    u'╨', u'╤', u'╥', u'╙', u'╘', u'╒', u'╓', u'╫', u'╪', u'┘', u'┌', u'█', u'▄', u'▌', u'▐', u'▀',
    u'р', u'с', u'т', u'у', u'ф', u'х', u'ц', u'ч', u'ш', u'щ', u'ъ', u'ы', u'ь', u'э', u'ю', u'я',
    u'Ё', u'ё', u'Є', u'є', u'Ї', u'ї', u'Ў', u'ў', u'°', u'∙', u'·', u'√', u'№', u'¤', u'■', u'\u00A0',
};

constexpr int ToCp866(char32_t ch) {
  if (ch < 0x80) return static_cast<int>(ch);
  for (int i = 0; i < 128; ++i)
    if (kUpperHalf[i] == ch) return 0x80 + i;
  return -1;
}

// Decodes one UTF-8 sequence starting at s[i]; advances i.  Returns 0xFFFFFFFF
// for a malformed sequence (one byte is consumed): a stray or truncated
// sequence, an overlong form, a surrogate or a value above U+10FFFF.
constexpr char32_t DecodeUtf8(const char* s, std::size_t n, std::size_t& i) {
  auto b = static_cast<unsigned char>(s[i]);
  int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
  if (extra < 0) { ++i; return 0xFFFFFFFF; }
  char32_t cp = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
  for (int k = 1; k <= extra; ++k) {
    if (i + k >= n) { ++i; return 0xFFFFFFFF; }
    auto c = static_cast<unsigned char>(s[i + k]);
    if ((c >> 6) != 2) { ++i; return 0xFFFFFFFF; }
    cp = (cp << 6) | (c & 0x3F);
  }
  constexpr char32_t kLowest[4] = {0, 0x80, 0x800, 0x10000};
  if (cp < kLowest[extra] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) { ++i; return 0xFFFFFFFF; }
  i += 1 + extra;
  return cp;
}

template <std::size_t N>
struct Utf8Literal {
  char text[N]{};
  consteval Utf8Literal(const char (&s)[N]) {
    for (std::size_t i = 0; i < N; ++i) text[i] = s[i];
  }
};

template <Utf8Literal L>
consteval std::size_t Cp866Length() {
  std::size_t n = 0, i = 0, len = sizeof(L.text) - 1;
  while (i < len) {
    char32_t cp = DecodeUtf8(L.text, len, i);
    if (cp == 0xFFFFFFFF || ToCp866(cp) < 0) throw "character without a CP866 form in a literal";
    ++n;
  }
  return n;
}

// A CP866 text made at compile time; usable wherever a string_view is.
template <std::size_t N>
struct Cp866Literal {
  char bytes[N + 1]{};
  constexpr std::string_view view() const { return {bytes, N}; }
  constexpr operator std::string_view() const { return view(); }
  operator std::string() const { return std::string(bytes, N); }
  constexpr std::size_t size() const { return N; }
};

}  // namespace detail

namespace detail {
template <Utf8Literal L>
consteval auto ConvertLiteral() {
  constexpr std::size_t n = Cp866Length<L>();
  Cp866Literal<n> out{};
  std::size_t i = 0, k = 0, len = sizeof(L.text) - 1;
  while (i < len) out.bytes[k++] = static_cast<char>(static_cast<unsigned char>(ToCp866(DecodeUtf8(L.text, len, i))));
  return out;
}
// One static copy per literal, so that a string_view of it never dangles.
template <Utf8Literal L>
inline constexpr auto kCp866Storage = ConvertLiteral<L>();
}  // namespace detail

template <detail::Utf8Literal L>
constexpr const auto& operator""_cp() {
  return detail::kCp866Storage<L>;
}

}  // namespace core

using core::operator""_cp;
