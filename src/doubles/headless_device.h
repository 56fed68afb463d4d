// A console device for tests: keys come from a script, and the screen is
// recorded every time the program waits for a key.  When the script runs out
// the device throws, so a test can never hang.
#pragma once

#include <chrono>
#include <deque>
#include <string>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "platform/console_device.h"

namespace doubles {

using namespace platform;

struct ScriptExhausted : std::runtime_error {
  ScriptExhausted() : std::runtime_error("key script ran out") {}
};

class HeadlessDevice : public ConsoleDevice {
 public:
  explicit HeadlessDevice(std::vector<Key> script = {});
  void Present(const ScreenBuffer& screen) override;
  Key ReadKey() override;
  std::optional<Key> PollKey() override;

  void AddKeys(const std::vector<Key>& keys);
  // The screen each time the program waited for a key, in order.
  const std::vector<ScreenBuffer>& Screens() const { return screens_; }
  std::size_t KeysLeft() const { return script_.size(); }

 private:
  std::deque<Key> script_;
  std::vector<ScreenBuffer> screens_;
  ScreenBuffer last_presented_{};
  std::size_t idle_polls_ = 0;
  std::chrono::steady_clock::time_point idle_since_{};  // first poll of the idle run
};

// Key script helpers: typed text is UTF-8 and is turned into CP866 codes.
std::vector<Key> TypeText(std::string_view utf8);
Key Char(std::uint8_t code);
Key Extended(std::uint8_t scan);
inline Key EnterKey() { return Char(kEnter); }
inline Key EscKey() { return Char(kEsc); }
inline Key SpaceKey() { return Char(kSpace); }
inline Key DownKey() { return Extended(scan::kDown); }
inline Key UpKey() { return Extended(scan::kUp); }

// Screen text helpers for assertions (UTF-8).
std::string RowText(const ScreenBuffer& screen, int row, int from = 1, int to = kScreenColumns);

}  // namespace doubles
