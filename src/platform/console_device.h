// The seam between the program's text screen and whatever shows it.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/screen_buffer.h"

namespace platform {

// One key as the keyboard delivers it: a character, or code 0 with the scan
// code of an extended key.
struct Key {
  std::uint8_t code = 0;
  std::uint8_t scan = 0;
  bool operator==(const Key&) const = default;
};

namespace scan {
inline constexpr std::uint8_t kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77,
                              kEnd = 79, kDown = 80, kPgDn = 81, kInsert = 82, kDelete = 83;
inline constexpr std::uint8_t kF1 = 59;  // F1..F10 are 59..68
}  // namespace scan

inline constexpr std::uint8_t kEnter = 13, kEsc = 27, kSpace = 32, kBackspace = 8;

class ConsoleDevice {
 public:
  virtual ~ConsoleDevice() = default;
  // Shows the screen as it is now; called when the program is about to wait.
  virtual void Present(const ScreenBuffer& screen) = 0;
  // Waits for the next key.
  virtual Key ReadKey() = 0;
  // A key if one is waiting now; never waits.
  virtual std::optional<Key> PollKey() = 0;
  // Whether input has come that is not yet read (typed ahead, a paste):
  // the console shows no frame until it has read it.  Never waits.
  virtual bool InputWaiting() { return false; }
};

}  // namespace platform
