#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::Key;
using platform::KeyDecoder;
using Got = KeyDecoder::Got;

constexpr int kDelay = 15;  // the Esc delay of the decoder under test

// Bytes as a terminal sends them over time: each chunk arrives at its time
// (ms), its bytes together.  The getter keeps a clock: a byte is had if it
// arrives within the wait, else the wait passes.
class Terminal {
 public:
  Terminal& At(int ms, std::string bytes) {
    for (char c : bytes) arrivals_.push_back({ms, static_cast<unsigned char>(c)});
    return *this;
  }
  int Get(int timeout_ms) {
    if (next_ < arrivals_.size()) {
      const Arrival& a = arrivals_[next_];
      if (timeout_ms < 0 || a.ms <= now_ + timeout_ms) {
        if (a.ms > now_) now_ = a.ms;
        ++next_;
        return a.byte;
      }
    }
    if (timeout_ms > 0) now_ += timeout_ms;
    return platform::kNoByte;
  }

 private:
  struct Arrival {
    int ms;
    int byte;
  };
  std::vector<Arrival> arrivals_;
  std::size_t next_ = 0;
  int now_ = 0;
};

Key Char(unsigned char c) { return Key{c, 0}; }
Key Scan(std::uint8_t s) { return Key{0, s}; }
const Key kEscKey = Char(platform::kEsc);

// What the decoder makes of the terminal's bytes, one entry a call, until
// they are all read: a key, or nullopt for input ignored.
std::vector<std::optional<Key>> Decode(Terminal& t, std::vector<platform::KeySequence> table = {}) {
  std::vector<platform::KeySequence> sequences = std::move(table);
  platform::AddMissingSequences(sequences, platform::CommonKeySequences());
  KeyDecoder decoder(sequences, kDelay);
  platform::ByteGetter get = [&t](int timeout) { return t.Get(timeout); };
  std::vector<std::optional<Key>> out;
  for (int i = 0; i < 50; ++i) {
    Key key;
    const Got got = decoder.Next(get, -1, key);
    if (got == Got::kNothing) break;
    out.push_back(got == Got::kKey ? std::optional<Key>(key) : std::nullopt);
  }
  return out;
}

using Keys = std::vector<std::optional<Key>>;

TEST(KeyDecoder, EscAloneIsAKeyOnceTheDelayHasPassed) {
  {
    Terminal t;
    t.At(0, "\033");
    EXPECT_EQ(Decode(t), (Keys{kEscKey}));
  }
  {  // what comes after the delay is typed keys of their own
    Terminal t;
    t.At(0, "\033").At(kDelay + 5, "[A");
    EXPECT_EQ(Decode(t), (Keys{kEscKey, Char('['), Char('A')}));
  }
  {  // an arrow key's bytes within the delay of each other are the key
    Terminal t;
    t.At(0, "\033").At(kDelay - 1, "[").At(2 * kDelay - 2, "B");
    EXPECT_EQ(Decode(t), (Keys{Scan(platform::scan::kDown)}));
  }
  {  // Esc then a plain key typed at once (or Alt-x): both kept
    Terminal t;
    t.At(0, "\033x");
    EXPECT_EQ(Decode(t), (Keys{kEscKey, Char('x')}));
  }
  {  // Esc Esc and an arrow: Esc, then the arrow
    Terminal t;
    t.At(0, "\033\033[A");
    EXPECT_EQ(Decode(t), (Keys{kEscKey, Scan(platform::scan::kUp)}));
  }
}

TEST(KeyDecoder, SequenceWhoseRestComesLateIsDroppedAndTheRestIsInput) {
  Terminal t;
  t.At(0, "\033[").At(200, "A");
  EXPECT_EQ(Decode(t), (Keys{std::nullopt, Char('A')}));
}

TEST(KeyDecoder, UnknownControlSequencesAndMouseReportsAreDroppedWhole) {
  const char* kDropped[] = {
      "\033[99~",        // a key nobody lists
      "\033[1;5A",       // Ctrl-Up
      "\033[23;2~",      // Shift-F11
      "\033Oz",          // SS3 with an unknown final byte
      "\033[M !!",       // old-style mouse report: three raw bytes
      "\033[M\xff\x80\x80",  // ... with bytes that look like UTF-8 gone wrong
      "\033[<0;10;5M",   // SGR mouse report, press
      "\033[<0;10;5m",   // ... release
      "\033[32;10;5M",   // urxvt mouse report
  };
  for (const char* sequence : kDropped) {
    Terminal t;
    t.At(0, std::string(sequence) + "q");
    EXPECT_EQ(Decode(t), (Keys{std::nullopt, Char('q')})) << sequence;
  }
  {  // a control sequence broken off by a character that cannot be in one
    Terminal t;
    t.At(0, "\033[1\xd0\x96");
    EXPECT_EQ(Decode(t), (Keys{std::nullopt, Char(0x86)}));
  }
}

TEST(KeyDecoder, HomeAndEndInEveryFormTerminalsSendThem) {
  const std::pair<const char*, std::uint8_t> kCases[] = {
      {"\033[1~", platform::scan::kHome}, {"\033[7~", platform::scan::kHome},
      {"\033[H", platform::scan::kHome},  {"\033OH", platform::scan::kHome},
      {"\033[4~", platform::scan::kEnd},  {"\033[8~", platform::scan::kEnd},
      {"\033[F", platform::scan::kEnd},   {"\033OF", platform::scan::kEnd},
  };
  for (const auto& [sequence, scan] : kCases) {
    Terminal t;
    t.At(0, sequence);
    EXPECT_EQ(Decode(t), (Keys{Scan(scan)})) << sequence;
  }
  // A terminal description's own meaning comes first: here ESC [ 1 ~ is Find
  // (the vt220 name of the key), which is Home.
  Terminal t;
  t.At(0, "\033[1~\033[4~");
  EXPECT_EQ(Decode(t, {{"\033[1~", Scan(platform::scan::kHome)}, {"\033[4~", Scan(platform::scan::kEnd)}}),
            (Keys{Scan(platform::scan::kHome), Scan(platform::scan::kEnd)}));
}

TEST(KeyDecoder, FunctionAndEditingKeys) {
  const std::pair<const char*, Key> kCases[] = {
      {"\033OP", Scan(platform::scan::kF1)},      {"\033[11~", Scan(platform::scan::kF1)},
      {"\033[[A", Scan(platform::scan::kF1)},     {"\033[21~", Scan(platform::scan::kF1 + 9)},
      // xterm's (and the page's xterm.js) F2-F9
      {"\033OQ", Scan(platform::scan::kF1 + 1)},   {"\033OS", Scan(platform::scan::kF1 + 3)},
      {"\033[15~", Scan(platform::scan::kF1 + 4)}, {"\033[17~", Scan(platform::scan::kF1 + 5)},
      {"\033[18~", Scan(platform::scan::kF1 + 6)}, {"\033[20~", Scan(platform::scan::kF1 + 8)},
      {"\033[5~", Scan(platform::scan::kPgUp)},   {"\033[6~", Scan(platform::scan::kPgDn)},
      {"\033[2~", Scan(platform::scan::kInsert)}, {"\033[3~", Scan(platform::scan::kDelete)},
      {"\033OM", Char(platform::kEnter)},         {"\033OD", Scan(platform::scan::kLeft)},
  };
  for (const auto& [sequence, key] : kCases) {
    Terminal t;
    t.At(0, sequence);
    EXPECT_EQ(Decode(t), (Keys{key})) << sequence;
  }
}

TEST(KeyDecoder, Utf8CyrillicBecomesCp866AndBrokenUtf8IsDropped) {
  {
    Terminal t;
    t.At(0, "Жж Ёя7");
    EXPECT_EQ(Decode(t), (Keys{Char(0x86), Char(0xA6), Char(' '), Char(0xF0), Char(0xEF), Char('7')}));
  }
  {  // the bytes of one letter split over two reads
    Terminal t;
    t.At(0, "\xd0").At(5, "\x96");
    EXPECT_EQ(Decode(t), (Keys{Char(0x86)}));
  }
  {  // not in the code page (a euro sign), a lone lead byte, a stray continuation, 0xFF, an overlong form
    Terminal t;
    t.At(0, "\xe2\x82\xac" "a" "\xd0" "b" "\x96" "c" "\xff" "d" "\xe0\x80\xaf" "e");
    EXPECT_EQ(Decode(t), (Keys{std::nullopt, Char('a'), std::nullopt, Char('b'), std::nullopt, Char('c'),
                               std::nullopt, Char('d'), std::nullopt, Char('e')}));
  }
}

TEST(KeyDecoder, ControlsAreEnterBackspaceTabOrNothing) {
  Terminal t;
  t.At(0, std::string("\r\n\x7f\x08\t\x01", 6) + std::string(1, '\0') + "\xc2\x85");
  EXPECT_EQ(Decode(t), (Keys{Char(platform::kEnter), Char(platform::kEnter), Char(platform::kBackspace),
                             Char(platform::kBackspace), Char(9), std::nullopt, std::nullopt, std::nullopt}));
}

TEST(KeyDecoder, MissingSequencesAreAddedOnlyWhereNothingClaimsThem) {
  std::vector<platform::KeySequence> table = {{"\033[H", Scan(platform::scan::kEnd)}, {"\033[1~x", Char('x')}};
  platform::AddMissingSequences(table, {{"\033[H", Scan(platform::scan::kHome)},   // taken
                                        {"\033[1~", Scan(platform::scan::kHome)},  // starts one
                                        {"\033[4~", Scan(platform::scan::kEnd)}});
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table[0].key, Scan(platform::scan::kEnd));
  EXPECT_EQ(table[2].bytes, "\033[4~");
}

}  // namespace
