#include "tui/console.h"

#include <gtest/gtest.h>

#include "core/cp866.h"
#include "support/session.h"

namespace {

using namespace testing_support;

TEST(Console, AKeyIsReadWhole) {
  std::vector<platform::Key> keys;
  bool waiting_between = false;
  RunWithKeys(Down() + Type("a"), [&] {
    keys.push_back(tui::ReadKey());
    waiting_between = tui::KeyWaiting();
    keys.push_back(tui::ReadKey());
  });
  EXPECT_EQ(keys, (std::vector<platform::Key>{{0, platform::scan::kDown}, {'a', 0}}));
  EXPECT_TRUE(waiting_between);
}

TEST(Console, KeyWaitingNeverWaitsAndLosesNoKey) {
  bool before = true;
  platform::Key key;
  auto result = RunWithKeys(Type("x"), [&] {
    (void)tui::KeyWaiting();
    key = tui::ReadKey();
    before = tui::KeyWaiting();
  });
  EXPECT_TRUE(result.finished);
  EXPECT_EQ(key, (platform::Key{'x', 0}));
  EXPECT_FALSE(before);
}

// An extended key whose scan code is the awaited character is no such key.
TEST(Console, WaitForKeyPassesOverExtendedKeys) {
  auto result =
      RunWithKeys(Ext(platform::kSpace) + Type("a") + Space() + Type("b"), [] { tui::WaitForKey(platform::kSpace); });
  EXPECT_TRUE(result.finished);
  EXPECT_EQ(result.keys_left, 1u);
}

struct ReadLineCase {
  const char* name;
  Keys keys;
  std::string expected;  // UTF-8
};

TEST(Console, ReadLineEditing) {
  const ReadLineCase cases[] = {
      {"plain", Type("12.5") + Enter(), "12.5"},
      {"backspace", Type("123") + Keys{doubles::Char(8)} + Type("4") + Enter(), "124"},
      {"backspace on empty", Keys{doubles::Char(8)} + Type("7") + Enter(), "7"},
      {"esc deletes all", Type("abc") + Esc() + Type("d") + Enter(), "d"},
      {"extended keys ignored", Type("1") + Ext(72) + Ext(75) + Type("2") + Enter(), "12"},
      {"controls ignored", Keys{doubles::Char(1), doubles::Char(9)} + Type("z") + Enter(), "z"},
      {"cyrillic", Type("Иван") + Enter(), "Иван"},
  };
  for (const auto& c : cases) {
    std::string line;
    auto result = RunWithKeys(c.keys, [&] {
      tui::SetTextWindow(1, 1, 80, 25);
      tui::MoveCursor(5, 3);
      line = tui::ReadLine();
    });
    EXPECT_TRUE(result.finished) << c.name;
    EXPECT_EQ(core::Cp866ToUtf8(line), c.expected) << c.name;
    EXPECT_EQ(Row(result.final_screen, 3, 5, 4 + static_cast<int>(c.expected.size())).substr(0, c.expected.size()),
              c.expected)
        << c.name;
    EXPECT_EQ(result.final_screen.cursor_y, 4) << c.name;
  }
}

TEST(Console, ReadLineTakesAtMost126Characters) {
  std::string line;
  RunWithKeys(Type(std::string(130, '9')) + Enter(), [&] { line = tui::ReadLine(); });
  EXPECT_EQ(line, std::string(126, '9'));
}

TEST(Console, ReadLineBackspaceErasesTheEchoedCharacter) {
  auto result = RunWithKeys(Type("ab") + Keys{doubles::Char(8)} + Enter(), [&] {
    tui::MoveCursor(1, 1);
    tui::ReadLine();
  });
  EXPECT_EQ(Row(result.final_screen, 1, 1, 3), "a  ");
}

}  // namespace

namespace {

// A keyboard with keys already waiting (a paste): counts the frames shown.
class TypedAheadDevice : public platform::ConsoleDevice {
 public:
  explicit TypedAheadDevice(std::string keys) : keys_(std::move(keys)) {}
  void Present(const platform::ScreenBuffer&) override { ++frames; }
  platform::Key ReadKey() override {
    if (next_ >= keys_.size()) throw std::runtime_error("no more keys");
    return {static_cast<std::uint8_t>(keys_[next_++]), 0};
  }
  std::optional<platform::Key> PollKey() override {
    if (next_ >= keys_.size()) return std::nullopt;
    return ReadKey();
  }
  bool InputWaiting() override { return next_ < keys_.size(); }
  int frames = 0;

 private:
  std::string keys_;
  std::size_t next_ = 0;
};

}  // namespace

TEST(Console, InputThatHasComeIsReadBeforeAFrameIsShown) {
  TypedAheadDevice device(std::string(100000, 'a') + "\r" + "b");
  tui::AttachConsole(&device);
  const std::string line = tui::ReadLine();
  EXPECT_EQ(line, std::string(126, 'a'));
  EXPECT_EQ(device.frames, 0) << "a frame for keys that were already waiting";
  EXPECT_TRUE(tui::KeyWaiting());
  EXPECT_EQ(tui::ReadKey().code, 'b');
  EXPECT_EQ(device.frames, 0);
  EXPECT_FALSE(tui::KeyWaiting());  // nothing waits: the screen is shown
  EXPECT_EQ(device.frames, 1);
  tui::AttachConsole(nullptr);
}
