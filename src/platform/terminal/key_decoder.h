// Keys from the bytes a terminal sends: escape sequences of the function
// keys, UTF-8 characters, and what is to be dropped (sequences of keys the
// program has no use for, mouse reports).  No terminal library here: the
// bytes come through a small getter, the sequences from a table.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/console_device.h"

namespace platform {

// The next byte of input (0-255), or kNoByte when none comes within
// timeout_ms (-1: wait as long as it takes; the getter may still give up on
// a signal or an error).
inline constexpr int kNoByte = -1;
using ByteGetter = std::function<int(int timeout_ms)>;

// One key's escape sequence.
struct KeySequence {
  std::string bytes;
  Key key;
};

// The sequences that terminals send for the keys the program knows without
// their terminal description always naming them (vt220, xterm, the Linux
// console, rxvt ...).  A description's own sequences go first.
const std::vector<KeySequence>& CommonKeySequences();

// Adds `extra` to `sequences` where nothing there is the same sequence or
// starts with it.
void AddMissingSequences(std::vector<KeySequence>& sequences, const std::vector<KeySequence>& extra);

class KeyDecoder {
 public:
  // escape_delay_ms: how long an Esc waits for the rest of a sequence
  // before it is a key of its own.
  KeyDecoder(std::vector<KeySequence> sequences, int escape_delay_ms);

  enum class Got {
    kKey,      // key is set
    kNothing,  // no input within the time
    kIgnored,  // input that is no key (a control, an unknown sequence)
  };
  // Decodes what comes next, waiting up to timeout_ms (-1: no limit) for its
  // first byte.
  Got Next(const ByteGetter& get, int timeout_ms, Key& key);
  // Bytes taken and not yet decoded.
  bool HasPending() const { return !pending_.empty(); }

 private:
  int Get(const ByteGetter& get, int timeout_ms);
  void Unget(int byte) { pending_.insert(pending_.begin(), static_cast<char>(byte)); }
  Got AfterEscape(const ByteGetter& get, Key& key);
  Got DropUnknownSequence(const ByteGetter& get, int introducer);
  Got Utf8(const ByteGetter& get, int lead, Key& key);

  std::vector<KeySequence> sequences_;
  int escape_delay_ms_;
  std::string pending_;
};

// An ordinary character (a Unicode code point) as a key: its CP866 code,
// Enter, Backspace, Tab; nothing for other controls and for characters the
// code page lacks.
std::optional<Key> DecodeCharacter(char32_t ch);

}  // namespace platform
