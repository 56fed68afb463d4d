#include "platform/terminal/key_decoder.h"

#include <utility>

#include "core/cp866.h"

namespace platform {

namespace {

constexpr int kEscape = 0x1B;
// The bytes of one sequence or character come together; a gap this long
// inside one means the rest is not coming.
constexpr int kInsideSequenceMs = 20;
constexpr int kLongestSequence = 64;

Key Extended(std::uint8_t scan_code) { return Key{0, scan_code}; }

}  // namespace

const std::vector<KeySequence>& CommonKeySequences() {
  static const std::vector<KeySequence> kSequences = [] {
    const Key home = Extended(scan::kHome), end = Extended(scan::kEnd);
    auto f = [](int n) { return Extended(static_cast<std::uint8_t>(scan::kF1 + n - 1)); };
    return std::vector<KeySequence>{
        {"\033[1~", home}, {"\033[7~", home}, {"\033[H", home}, {"\033OH", home},
        {"\033[4~", end},  {"\033[8~", end},  {"\033[F", end},  {"\033OF", end},
        {"\033[A", Extended(scan::kUp)},    {"\033[B", Extended(scan::kDown)},
        {"\033[C", Extended(scan::kRight)}, {"\033[D", Extended(scan::kLeft)},
        {"\033OA", Extended(scan::kUp)},    {"\033OB", Extended(scan::kDown)},
        {"\033OC", Extended(scan::kRight)}, {"\033OD", Extended(scan::kLeft)},
        {"\033[5~", Extended(scan::kPgUp)}, {"\033[6~", Extended(scan::kPgDn)},
        {"\033[2~", Extended(scan::kInsert)}, {"\033[3~", Extended(scan::kDelete)},
        {"\033OM", Key{kEnter, 0}},
        {"\033OP", f(1)},   {"\033OQ", f(2)},   {"\033OR", f(3)},   {"\033OS", f(4)},
        {"\033[11~", f(1)}, {"\033[12~", f(2)}, {"\033[13~", f(3)}, {"\033[14~", f(4)},
        {"\033[[A", f(1)},  {"\033[[B", f(2)},  {"\033[[C", f(3)},  {"\033[[D", f(4)},
        {"\033[[E", f(5)},  {"\033[15~", f(5)}, {"\033[17~", f(6)}, {"\033[18~", f(7)},
        {"\033[19~", f(8)}, {"\033[20~", f(9)}, {"\033[21~", f(10)},
    };
  }();
  return kSequences;
}

void AddMissingSequences(std::vector<KeySequence>& sequences, const std::vector<KeySequence>& extra) {
  for (const KeySequence& candidate : extra) {
    bool taken = false;
    for (const KeySequence& s : sequences)
      if (s.bytes.compare(0, candidate.bytes.size(), candidate.bytes) == 0) taken = true;
    if (!taken) sequences.push_back(candidate);
  }
}

KeyDecoder::KeyDecoder(std::vector<KeySequence> sequences, int escape_delay_ms)
    : escape_delay_ms_(escape_delay_ms) {
  for (KeySequence& s : sequences)
    if (s.bytes.size() > 1 && s.bytes[0] == '\033') sequences_.push_back(std::move(s));
}

int KeyDecoder::Get(const ByteGetter& get, int timeout_ms) {
  if (!pending_.empty()) {
    const int byte = static_cast<unsigned char>(pending_.front());
    pending_.erase(pending_.begin());
    return byte;
  }
  const int byte = get(timeout_ms);
  return byte < 0 || byte > 0xFF ? kNoByte : byte;
}

KeyDecoder::Got KeyDecoder::Next(const ByteGetter& get, int timeout_ms, Key& key) {
  const int byte = Get(get, timeout_ms);
  if (byte == kNoByte) return Got::kNothing;
  if (byte == kEscape) return AfterEscape(get, key);
  if (byte >= 0x80) return Utf8(get, byte, key);
  const std::optional<Key> decoded = DecodeCharacter(static_cast<char32_t>(byte));
  if (!decoded) return Got::kIgnored;
  key = *decoded;
  return Got::kKey;
}

// An Esc: a known sequence follows within the delay, or it is a key of its
// own.  When "[" or "O" follows at once but no known sequence, this is a
// key the table does not list or a mouse report: all of it is dropped.
// Anything else that follows at once (another key typed or pasted quickly,
// the second half of an Alt combination) is kept for the next read.
KeyDecoder::Got KeyDecoder::AfterEscape(const ByteGetter& get, Key& key) {
  std::string sequence(1, '\033');
  for (;;) {
    const KeySequence* exact = nullptr;
    bool longer = false;  // a longer sequence starts so
    for (const KeySequence& s : sequences_) {
      if (s.bytes.compare(0, sequence.size(), sequence) != 0) continue;
      if (s.bytes.size() == sequence.size())
        exact = &s;
      else
        longer = true;
    }
    if (exact != nullptr) {  // the first whole sequence is the key
      key = exact->key;
      return Got::kKey;
    }
    if (!longer) break;
    const int byte = Get(get, escape_delay_ms_);
    if (byte == kNoByte) break;
    sequence.push_back(static_cast<char>(byte));
  }
  // No key: what was read after the Esc is input again.
  pending_.insert(0, sequence, 1, std::string::npos);
  key = Key{kEsc, 0};
  const int next = Get(get, 0);
  if (next == kNoByte) return Got::kKey;
  if (next != '[' && next != 'O') {
    Unget(next);
    return Got::kKey;
  }
  return DropUnknownSequence(get, next);
}

KeyDecoder::Got KeyDecoder::DropUnknownSequence(const ByteGetter& get, int introducer) {
  if (introducer == 'O') {  // one byte follows ESC O
    const int byte = Get(get, kInsideSequenceMs);
    if (byte == kEscape) Unget(byte);  // a whole key after all
    return Got::kIgnored;
  }
  // Control sequence: parameter and intermediate bytes, then one final byte.
  int parameters = 0;
  for (int i = 0; i < kLongestSequence; ++i) {
    const int byte = Get(get, kInsideSequenceMs);
    if (byte == kNoByte) break;
    if (byte >= 0x40 && byte <= 0x7E) {
      if (byte == 'M' && parameters == 0)  // old-style mouse report: three raw bytes follow
        for (int k = 0; k < 3 && Get(get, kInsideSequenceMs) != kNoByte; ++k) {
        }
      break;
    }
    if (byte < 0x20 || byte > 0x3F) {  // not a control sequence after all
      Unget(byte);
      break;
    }
    ++parameters;
  }
  return Got::kIgnored;
}

KeyDecoder::Got KeyDecoder::Utf8(const ByteGetter& get, int lead, Key& key) {
  int length = 0;
  char32_t ch = 0;
  if (lead >= 0xC2 && lead <= 0xDF)
    length = 2, ch = static_cast<char32_t>(lead & 0x1F);
  else if (lead >= 0xE0 && lead <= 0xEF)
    length = 3, ch = static_cast<char32_t>(lead & 0x0F);
  else if (lead >= 0xF0 && lead <= 0xF4)
    length = 4, ch = static_cast<char32_t>(lead & 0x07);
  else
    return Got::kIgnored;  // a stray continuation byte, or no UTF-8 at all
  for (int i = 1; i < length; ++i) {
    const int byte = Get(get, kInsideSequenceMs);
    if (byte == kNoByte) return Got::kIgnored;
    if ((byte & 0xC0) != 0x80) {
      Unget(byte);
      return Got::kIgnored;
    }
    ch = (ch << 6) | static_cast<char32_t>(byte & 0x3F);
  }
  const bool overlong = (length == 3 && ch < 0x800) || (length == 4 && ch < 0x10000);
  if (overlong || (ch >= 0xD800 && ch <= 0xDFFF) || ch > 0x10FFFF) return Got::kIgnored;
  const std::optional<Key> decoded = DecodeCharacter(ch);
  if (!decoded) return Got::kIgnored;
  key = *decoded;
  return Got::kKey;
}

std::optional<Key> DecodeCharacter(char32_t ch) {
  switch (ch) {
    case U'\r':
    case U'\n': return Key{kEnter, 0};
    case 0x7F:
    case 0x08: return Key{kBackspace, 0};
    case U'\t': return Key{9, 0};
    default: break;
  }
  if (ch < 0x20 || (ch >= 0x80 && ch < 0xA0)) return std::nullopt;
  const int code = core::UnicodeToCp866(ch);
  if (code < 0x20 || code == 0x7F || code > 0xFF) return std::nullopt;
  return Key{static_cast<std::uint8_t>(code), 0};
}

}  // namespace platform
