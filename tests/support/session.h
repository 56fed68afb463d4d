// Test support: run the program, or one procedure, on the headless console with
// a key script in a temporary working folder, then look at screens and files.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "doubles/headless_device.h"
#include "platform/screen_buffer.h"

namespace testing_support {

using platform::Key;
using platform::ScreenBuffer;

// Keys: text typed (UTF-8) and named keys, concatenated with +.
using Keys = std::vector<Key>;
Keys operator+(Keys a, const Keys& b);
Keys Type(std::string_view utf8);
Keys Enter(int times = 1);
Keys Space();
Keys Esc();
Keys Down(int times = 1);
Keys Up(int times = 1);
Keys Ext(std::uint8_t scan);

// A temporary working folder; the current directory while it lives.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }
  std::string Read(const std::string& name) const;  // a file's bytes
  void Write(const std::string& name, std::string_view bytes) const;
  bool Exists(const std::string& name) const;

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

struct SessionResult {
  std::vector<ScreenBuffer> screens;  // each time a key was awaited
  ScreenBuffer final_screen;          // the buffer when the procedure ended
  bool finished = false;              // false when the key script ran out first
  int exit_code = -1;                 // for RunProgram sessions
  std::size_t keys_left = 0;
};

// Runs procedure on a fresh headless console fed with keys.
SessionResult RunWithKeys(const Keys& keys, const std::function<void()>& procedure);
// Runs the whole program.
SessionResult RunProgramWithKeys(const Keys& keys);

// Screen text of a row (UTF-8), columns from..to.
std::string Row(const ScreenBuffer& s, int row, int from = 1, int to = 80);
// The whole screen as 25 lines of text.
std::string ScreenText(const ScreenBuffer& s);
// True when any row of the screen contains text (UTF-8).
bool Shows(const ScreenBuffer& s, std::string_view text);
std::uint8_t AttrAt(const ScreenBuffer& s, int column, int row);

// Keys that lead from start-up to the main menu with all defaults.
Keys ToMainMenu();

}  // namespace testing_support
