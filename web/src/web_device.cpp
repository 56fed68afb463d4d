#include "web_device.h"

#include <emscripten.h>

#include <cstdio>
#include <cwchar>
#include <vector>

#include "core/cp866.h"

// The page's side (web/page/tavik-page.js, Module.tavikPage).
EM_JS(void, tavik_write_screen, (const char* text, int length), {
  Module.tavikPage.write(UTF8ToString(text, length));
});
// The next event, waited for: "K" and the keys' text, or "R" and the size
// "columns,rows".  The program sleeps meanwhile; the page goes on.
EM_JS(int, tavik_wait_event, (char* buffer, int capacity), {
  return Asyncify.handleSleep(function(wakeUp) {
    Module.tavikPage.nextEvent(function(event) { wakeUp(stringToUTF8(event, buffer, capacity)); });
  });
});
// The next event if one is there, else nothing (0).
EM_JS(int, tavik_poll_event, (char* buffer, int capacity), {
  var event = Module.tavikPage.pollEvent();
  return event === null ? 0 : stringToUTF8(event, buffer, capacity);
});

namespace web {

namespace {

using platform::Cell;
using platform::kScreenColumns;
using platform::kScreenRows;

constexpr int kEventCapacity = 4096;

// DOS colour order is blue-green-red in bits 0-2; ANSI order is red-green-blue.
int DosToAnsi(int colour) {
  int low = colour & 7;
  return ((low & 1) << 2) | (low & 2) | ((low & 4) >> 2);
}

// The attribute as SGR: the page's 16 palette entries are the CGA colours.
std::string Sgr(platform::Attribute a) {
  const int fg = a & 0x0F, bg = (a >> 4) & 0x07;
  std::string s = "\033[0;";
  s += std::to_string(fg & 8 ? 90 + DosToAnsi(fg) : 30 + DosToAnsi(fg));
  s += ';';
  s += std::to_string(40 + DosToAnsi(bg));
  if (a & 0x80) s += ";5";
  s += 'm';
  return s;
}

std::string MoveTo(int column, int row) {
  return "\033[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

}  // namespace

// xterm.js sends xterm's sequences, which are among the common ones; there is
// no terminal description to add its own, and no Esc delay: a sequence comes
// whole in one event.
WebDevice::WebDevice() : decoder_(platform::CommonKeySequences(), 0) {
  get_byte_ = [this](int) {
    return next_byte_ < bytes_.size() ? static_cast<unsigned char>(bytes_[next_byte_++]) : platform::kNoByte;
  };
  for (int code = 0; code < 256; ++code) {
    const char32_t g = core::Cp866Glyph(static_cast<std::uint8_t>(code));
    const char32_t shown = (g >= 0x20 && ::wcwidth(static_cast<wchar_t>(g)) == 1) ? g : (g == 0 ? U' ' : U'?');
    core::AppendUtf8(glyph_[code], shown);
  }
}

std::string WebDevice::Changes(const platform::ScreenBuffer& screen) {
  std::string out = "\033[?25l";
  int attr = -1;
  int next_column = 0, next_row = 0;  // where the terminal's cursor is after the last cell
  for (const platform::CellRun& run : platform::ChangedRuns(drawn_valid_ ? &drawn_ : nullptr, screen.cells)) {
    // The last cell of the screen is written without the terminal moving on
    // (it would scroll otherwise): xterm.js keeps the cursor there.
    if (run.column != next_column || run.row != next_row) out += MoveTo(run.column, run.row);
    for (int column = run.column; column < run.column + run.length; ++column) {
      const Cell& cell = screen.At(column, run.row);
      if (cell.attr != attr) {
        out += Sgr(cell.attr);
        attr = cell.attr;
      }
      out += glyph_[cell.ch];
    }
    next_column = run.column + run.length;
    next_row = run.row;
  }
  drawn_ = screen.cells;
  drawn_valid_ = true;
  out += "\033[0m";
  if (screen.cursor_visible) {
    int column = screen.window.x1 + screen.cursor_x - 1;
    int row = screen.window.y1 + screen.cursor_y - 1;
    column = column < 1 ? 1 : column > kScreenColumns ? kScreenColumns : column;
    row = row < 1 ? 1 : row > kScreenRows ? kScreenRows : row;
    out += MoveTo(column, row) + "\033[?25h";
  }
  return out;
}

void WebDevice::Present(const platform::ScreenBuffer& screen) {
  last_ = screen;
  have_last_ = true;
  if (too_small_) return;  // the message stays
  const std::string text = Changes(screen);
  tavik_write_screen(text.data(), static_cast<int>(text.size()));
}

void WebDevice::ShowTooSmall() {
  // The words of the terminal edition, wrapped to the width there is.
  const std::string size = std::to_string(columns_) + "\u00D7" + std::to_string(rows_);
  const std::string words = "Окно терминала слишком мало: нужно 80\u00D725, сейчас " + size + ". Увеличьте окно.";
  std::vector<std::u32string> lines;
  std::u32string all, line;
  for (std::size_t i = 0; i < words.size();) {
    // UTF-8 to code points (the text is ours and whole).
    const auto byte = static_cast<unsigned char>(words[i]);
    const std::size_t length = byte < 0x80 ? 1 : byte >= 0xE0 ? 3 : 2;
    char32_t c = length == 1 ? byte : length == 2 ? byte & 0x1F : byte & 0x0F;
    for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(words[i + k]) & 0x3F);
    all += c;
    i += length;
  }
  const std::size_t width = columns_ > 0 ? static_cast<std::size_t>(columns_) : 1;
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find(U' ', start);
    if (end == std::u32string::npos) end = all.size();
    std::u32string word = all.substr(start, end - start);
    start = end + 1;
    while (word.size() > width) {
      if (!line.empty()) lines.push_back(line), line.clear();
      lines.push_back(word.substr(0, width));
      word = word.substr(width);
    }
    if (!line.empty() && line.size() + 1 + word.size() > width) lines.push_back(line), line.clear();
    if (!line.empty()) line += U' ';
    line += word;
  }
  if (!line.empty()) lines.push_back(line);
  std::string out = "\033[?25l\033[0m\033[2J\033[0;37;40m";
  for (std::size_t row = 0; row < lines.size() && row < static_cast<std::size_t>(rows_); ++row) {
    out += MoveTo(1, static_cast<int>(row) + 1);
    for (char32_t c : lines[row]) core::AppendUtf8(out, c);
  }
  out += "\033[0m";
  tavik_write_screen(out.data(), static_cast<int>(out.size()));
}

void WebDevice::Resize(int columns, int rows) {
  columns_ = columns;
  rows_ = rows;
  too_small_ = columns < kScreenColumns || rows < kScreenRows;
  drawn_valid_ = false;
  if (too_small_) {
    ShowTooSmall();
    return;
  }
  std::string clear = "\033[0m\033[2J";
  tavik_write_screen(clear.data(), static_cast<int>(clear.size()));
  if (have_last_) Present(last_);
}

void WebDevice::Take(const std::string& event) {
  if (event.empty()) return;
  if (event[0] == 'R') {
    int columns = 0, rows = 0;
    if (std::sscanf(event.c_str() + 1, "%d,%d", &columns, &rows) == 2) Resize(columns, rows);
    return;
  }
  if (too_small_) return;  // keys typed blind are dropped
  bytes_.erase(0, next_byte_);
  next_byte_ = 0;
  bytes_.append(event, 1, std::string::npos);
}

std::optional<platform::Key> WebDevice::NextKey() {
  platform::Key key;
  for (;;) {
    switch (decoder_.Next(get_byte_, 0, key)) {
      case platform::KeyDecoder::Got::kKey: return key;
      case platform::KeyDecoder::Got::kNothing: return std::nullopt;
      case platform::KeyDecoder::Got::kIgnored: break;
    }
  }
}

platform::Key WebDevice::ReadKey() {
  std::vector<char> buffer(kEventCapacity);
  for (;;) {
    if (const std::optional<platform::Key> key = NextKey()) return *key;
    const int length = tavik_wait_event(buffer.data(), kEventCapacity);
    Take(std::string(buffer.data(), static_cast<std::size_t>(length > 0 ? length : 0)));
  }
}

std::optional<platform::Key> WebDevice::PollKey() {
  std::vector<char> buffer(kEventCapacity);
  for (;;) {
    if (const std::optional<platform::Key> key = NextKey()) return key;
    const int length = tavik_poll_event(buffer.data(), kEventCapacity);
    if (length <= 0) return std::nullopt;
    Take(std::string(buffer.data(), static_cast<std::size_t>(length)));
  }
}

}  // namespace web
