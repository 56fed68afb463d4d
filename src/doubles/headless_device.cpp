#include "doubles/headless_device.h"

#include "core/cp866.h"

namespace doubles {

using namespace platform;

namespace {
// Polls without a key in a row after which a test is taken to be stuck in a
// loop that waits for something that never comes.
constexpr std::size_t kMaxIdlePolls = 200000;
// The same for a loop that pauses between its polls (the print dialog asks
// the printer a few times a second).
constexpr auto kMaxIdleTime = std::chrono::seconds(20);
}  // namespace

HeadlessDevice::HeadlessDevice(std::vector<Key> script) : script_(script.begin(), script.end()) {}

void HeadlessDevice::AddKeys(const std::vector<Key>& keys) { script_.insert(script_.end(), keys.begin(), keys.end()); }

void HeadlessDevice::Present(const ScreenBuffer& screen) { last_presented_ = screen; }

Key HeadlessDevice::ReadKey() {
  screens_.push_back(last_presented_);
  idle_polls_ = 0;
  if (script_.empty()) throw ScriptExhausted();
  Key key = script_.front();
  script_.pop_front();
  return key;
}

std::optional<Key> HeadlessDevice::PollKey() {
  const ScreenBuffer& current = last_presented_;
  if (screens_.empty() || screens_.back().cells != current.cells) screens_.push_back(current);
  if (script_.empty()) {
    const auto now = std::chrono::steady_clock::now();
    if (idle_polls_ == 0) idle_since_ = now;
    if (++idle_polls_ > kMaxIdlePolls || now - idle_since_ > kMaxIdleTime) throw ScriptExhausted();
    return std::nullopt;
  }
  idle_polls_ = 0;
  Key key = script_.front();
  script_.pop_front();
  return key;
}

std::vector<Key> TypeText(std::string_view utf8) {
  std::vector<Key> keys;
  for (char c : core::Utf8ToCp866(utf8)) keys.push_back(Char(static_cast<std::uint8_t>(c)));
  return keys;
}

Key Char(std::uint8_t code) { return Key{code, 0}; }
Key Extended(std::uint8_t scan) { return Key{0, scan}; }

std::string RowText(const ScreenBuffer& screen, int row, int from, int to) {
  std::string out;
  for (int column = from; column <= to; ++column) core::AppendUtf8(out, core::Cp866Glyph(screen.At(column, row).ch));
  return out;
}

}  // namespace doubles
