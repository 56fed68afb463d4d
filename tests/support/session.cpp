#include "support/session.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "app/program.h"
#include "tui/console.h"

namespace testing_support {

Keys operator+(Keys a, const Keys& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Keys Type(std::string_view utf8) { return doubles::TypeText(utf8); }
Keys Enter(int times) { return Keys(static_cast<std::size_t>(times), doubles::EnterKey()); }
Keys Space() { return {doubles::SpaceKey()}; }
Keys Esc() { return {doubles::EscKey()}; }
Keys Down(int times) { return Keys(static_cast<std::size_t>(times), doubles::DownKey()); }
Keys Up(int times) { return Keys(static_cast<std::size_t>(times), doubles::UpKey()); }
Keys Ext(std::uint8_t scan) { return {doubles::Extended(scan)}; }

TempDir::TempDir() {
  previous_ = std::filesystem::current_path();
  std::string pattern = (std::filesystem::temp_directory_path() / "tavik-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  std::filesystem::current_path(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::current_path(previous_, ec);
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::Read(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void TempDir::Write(const std::string& name, std::string_view bytes) const {
  std::ofstream out(path_ / name, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool TempDir::Exists(const std::string& name) const { return std::filesystem::exists(path_ / name); }

SessionResult RunWithKeys(const Keys& keys, const std::function<void()>& procedure) {
  doubles::HeadlessDevice device(keys);
  tui::AttachConsole(&device);
  SessionResult result;
  try {
    procedure();
    result.finished = true;
  } catch (const doubles::ScriptExhausted&) {
    result.finished = false;
  }
  result.final_screen = tui::Screen();
  tui::AttachConsole(nullptr);
  result.screens = device.Screens();
  result.keys_left = device.KeysLeft();
  return result;
}

SessionResult RunProgramWithKeys(const Keys& keys) {
  int code = -1;
  SessionResult result = RunWithKeys(keys, [&code] { code = app::RunProgram(); });
  result.exit_code = code;
  return result;
}

std::string Row(const ScreenBuffer& s, int row, int from, int to) { return doubles::RowText(s, row, from, to); }

std::string ScreenText(const ScreenBuffer& s) {
  std::string out;
  for (int row = 1; row <= platform::kScreenRows; ++row) out += Row(s, row) + "\n";
  return out;
}

bool Shows(const ScreenBuffer& s, std::string_view text) {
  return ScreenText(s).find(text) != std::string::npos;
}

std::uint8_t AttrAt(const ScreenBuffer& s, int column, int row) { return s.At(column, row).attr; }

// The About box (Space), the help viewer (Esc), registration with the three
// defaults (Enter three times) and its Space prompt.
Keys ToMainMenu() { return Space() + Esc() + Enter(3) + Space(); }

}  // namespace testing_support
