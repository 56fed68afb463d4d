#include "web_keys.h"

#include <string>

#include "core/cp866.h"

namespace web {

namespace {

using platform::Key;
namespace scan = platform::scan;

struct Sequence {
  std::string_view text;  // after the Esc
  Key key;
};

constexpr Key Extended(std::uint8_t code) { return Key{0, code}; }
constexpr Key F(int n) { return Extended(static_cast<std::uint8_t>(scan::kF1 + n - 1)); }

// What xterm.js sends (in normal and application cursor mode), and what
// other terminals send for the same keys.
constexpr Sequence kSequences[] = {
    {"[A", Extended(scan::kUp)},     {"OA", Extended(scan::kUp)},     {"[B", Extended(scan::kDown)},
    {"OB", Extended(scan::kDown)},   {"[C", Extended(scan::kRight)},  {"OC", Extended(scan::kRight)},
    {"[D", Extended(scan::kLeft)},   {"OD", Extended(scan::kLeft)},   {"[H", Extended(scan::kHome)},
    {"OH", Extended(scan::kHome)},   {"[1~", Extended(scan::kHome)},  {"[7~", Extended(scan::kHome)},
    {"[F", Extended(scan::kEnd)},    {"OF", Extended(scan::kEnd)},    {"[4~", Extended(scan::kEnd)},
    {"[8~", Extended(scan::kEnd)},   {"[5~", Extended(scan::kPgUp)},  {"[6~", Extended(scan::kPgDn)},
    {"[2~", Extended(scan::kInsert)}, {"[3~", Extended(scan::kDelete)}, {"OM", Key{platform::kEnter, 0}},
    {"OP", F(1)},   {"OQ", F(2)},   {"OR", F(3)},   {"OS", F(4)},   {"[11~", F(1)}, {"[12~", F(2)},
    {"[13~", F(3)}, {"[14~", F(4)}, {"[15~", F(5)}, {"[17~", F(6)}, {"[18~", F(7)}, {"[19~", F(8)},
    {"[20~", F(9)}, {"[21~", F(10)},
};

// The length of the control sequence at the start of text (after an Esc and
// "[" or "O"), or 0 when it is not whole.
std::size_t SequenceLength(std::string_view text) {
  if (text.size() < 2) return 0;
  if (text[0] == 'O') return 2;
  std::size_t i = 1;
  while (i < text.size() && static_cast<unsigned char>(text[i]) >= 0x20 && static_cast<unsigned char>(text[i]) <= 0x3F)
    ++i;
  if (i < text.size() && static_cast<unsigned char>(text[i]) >= 0x40 && static_cast<unsigned char>(text[i]) <= 0x7E)
    return i + 1;
  return 0;
}

// One UTF-8 character at text[i]; advances i.  A broken sequence gives
// U+FFFD and moves on by one byte.
char32_t NextCharacter(std::string_view text, std::size_t& i) {
  const auto byte = static_cast<unsigned char>(text[i]);
  const std::size_t length = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 0;
  if (length == 0 || i + length > text.size()) {
    ++i;
    return 0xFFFD;
  }
  char32_t code = length == 1 ? byte : length == 2 ? byte & 0x1F : length == 3 ? byte & 0x0F : byte & 0x07;
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    code = (code << 6) | (next & 0x3F);
  }
  i += length;
  return code;
}

}  // namespace

std::vector<Key> DecodeKeys(std::string_view text) {
  std::vector<Key> keys;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '\033') {
      const std::string_view rest = text.substr(i + 1);
      if (!rest.empty() && (rest[0] == '[' || rest[0] == 'O')) {
        if (const std::size_t length = SequenceLength(rest); length > 0) {
          for (const Sequence& s : kSequences)
            if (rest.substr(0, length) == s.text) keys.push_back(s.key);
          i += 1 + length;  // a sequence of a key not used here is dropped
          continue;
        }
      }
      keys.push_back(Key{platform::kEsc, 0});
      ++i;
      continue;
    }
    const char32_t ch = NextCharacter(text, i);
    switch (ch) {
      case U'\r':
      case U'\n': keys.push_back(Key{platform::kEnter, 0}); continue;
      case 0x7F:
      case 0x08: keys.push_back(Key{platform::kBackspace, 0}); continue;
      case U'\t': keys.push_back(Key{9, 0}); continue;
      default: break;
    }
    if (ch < 0x20 || (ch >= 0x80 && ch < 0xA0)) continue;
    const int code = core::UnicodeToCp866(ch);
    if (code < 0x20 || code == 0x7F || code > 0xFF) continue;
    keys.push_back(Key{static_cast<std::uint8_t>(code), 0});
  }
  return keys;
}

}  // namespace web
