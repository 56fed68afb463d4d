#include "platform/terminal/curses.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "core/cp866.h"
#include "platform/terminal/colours.h"
#include "platform/terminal/output.h"
#include "platform/terminal/raw_io.h"

// curses last: it defines many short macros.  No function-like macros, please.
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#define NCURSES_NOMACROS 1
#if __has_include(<ncursesw/curses.h>)
#include <ncursesw/curses.h>
#else
#include <curses.h>
#endif

namespace platform {

namespace {

// A capability string, or nullptr when the terminal does not have it.
const char* Capability(const char* name) {
  char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<char*>(-1) || *value == '\0') return nullptr;
  return value;
}

// Terminfo strings may carry padding requests "$<5>" that only tputs
// understands; they must not reach the terminal as text.
std::string WithoutPadding(const char* s) {
  std::string out;
  for (; *s; ++s) {
    if (s[0] == '$' && s[1] == '<') {
      const char* end = std::strchr(s, '>');
      if (end != nullptr) {
        s = end;
        continue;
      }
    }
    out.push_back(*s);
  }
  return out;
}

void WriteAll(int fd, const std::string& bytes) { WriteToTerminal(fd, bytes); }

// A capability with parameters as a function; "" where the terminal lacks it.
// What tiparm makes is kept for its arguments: the same cursor addresses and
// colours are asked for again and again, and tiparm reads the capability's
// string anew each time.  Kept for arguments below kKeptArgument (rows,
// columns, colours, counts); made anew for others.  The usual forms are
// written straight from the numbers instead (UsualForm).
constexpr int kKeptArgument = 1024;

std::string Made(const char* s) { return s != nullptr ? WithoutPadding(s) : std::string(); }

bool Kept(int a) { return a >= 0 && a < kKeptArgument; }

// The usual form of a capability with numbers, ESC [ %i %p1 %d ; %p2 %d and
// a final character (the cursor address, the scroll region, moves, counts):
// written here straight from the numbers.
struct CsiForm {
  int add = 0;  // %i: the numbers are 1-based
  int numbers = 1;
  char final = 0;
};

std::optional<CsiForm> UsualForm(std::string_view cap, int numbers) {
  CsiForm form;
  form.numbers = numbers;
  auto take = [&](std::string_view part) {
    if (!cap.starts_with(part)) return false;
    cap.remove_prefix(part.size());
    return true;
  };
  if (!take("\033[")) return std::nullopt;
  if (take("%i")) form.add = 1;
  if (!take("%p1%d")) return std::nullopt;
  if (numbers == 2 && !take(";%p2%d")) return std::nullopt;
  if (cap.size() != 1 || cap[0] < 0x40 || cap[0] > 0x7E) return std::nullopt;
  form.final = cap[0];
  return form;
}

std::string Written(const CsiForm& form, int a, int b = 0) {
  // Two ints of at most 11 characters each, with the introducer, ';' and final.
  char buffer[2 + 11 + 1 + 11 + 1];
  char* const end = buffer + sizeof buffer;
  buffer[0] = '\033';
  buffer[1] = '[';
  char* p = std::to_chars(buffer + 2, end - 1, a + form.add).ptr;
  if (form.numbers == 2) {
    *p++ = ';';
    p = std::to_chars(p, end - 1, b + form.add).ptr;
  }
  *p++ = form.final;
  return std::string(buffer, p);
}

// The form, where it gives tiparm's own bytes for a few numbers of each
// length.
std::optional<CsiForm> CheckedForm(const char* cap, int numbers) {
  const std::optional<CsiForm> form = UsualForm(cap, numbers);
  if (!form) return std::nullopt;
  for (const auto& [a, b] : {std::pair{0, 0}, {8, 9}, {24, 79}, {99, 123}, {1234, 5}}) {
    const std::string made = numbers == 2 ? Made(tiparm(cap, a, b)) : Made(tiparm(cap, a));
    if (made != Written(*form, a, b)) return std::nullopt;
  }
  return form;
}

std::function<std::string(int)> With1(const char* name) {
  const char* cap = Capability(name);
  if (cap == nullptr) return {};
  if (const auto form = CheckedForm(cap, 1)) return [form = *form](int a) { return Written(form, a); };
  auto kept = std::make_shared<std::vector<std::string>>();  // "": not made yet
  return [cap, kept](int a) {
    if (!Kept(a)) return Made(tiparm(cap, a));
    if (kept->size() <= static_cast<std::size_t>(a)) kept->resize(static_cast<std::size_t>(a) + 1);
    std::string& bytes = (*kept)[static_cast<std::size_t>(a)];
    if (bytes.empty()) bytes = Made(tiparm(cap, a));
    return bytes;
  };
}

std::function<std::string(int, int)> With2(const char* name) {
  const char* cap = Capability(name);
  if (cap == nullptr) return {};
  if (const auto form = CheckedForm(cap, 2)) return [form = *form](int a, int b) { return Written(form, a, b); };
  auto kept = std::make_shared<std::vector<std::vector<std::string>>>();  // by the first argument
  return [cap, kept](int a, int b) {
    if (!Kept(a) || !Kept(b)) return Made(tiparm(cap, a, b));
    if (kept->size() <= static_cast<std::size_t>(a)) kept->resize(static_cast<std::size_t>(a) + 1);
    std::vector<std::string>& row = (*kept)[static_cast<std::size_t>(a)];
    if (row.size() <= static_cast<std::size_t>(b)) row.resize(static_cast<std::size_t>(b) + 1);
    std::string& bytes = row[static_cast<std::size_t>(b)];
    if (bytes.empty()) bytes = Made(tiparm(cap, a, b));
    return bytes;
  };
}

std::string Plain(const char* name) {
  const char* cap = Capability(name);
  return cap != nullptr ? WithoutPadding(cap) : std::string();
}

bool Flag(const char* name) { return tigetflag(const_cast<char*>(name)) > 0; }

// The terminal type as a message may show it: control characters (an
// escape sequence would act on the terminal the message goes to) and bytes
// that are no UTF-8 written as \xNN, and a long one cut with an ellipsis.
std::string Shown(const char* term) {
  constexpr std::size_t kMaxShown = 80;
  const std::string_view text(term);
  std::string out;
  std::size_t i = 0, shown = 0;
  for (; i < text.size() && shown < kMaxShown; ++shown) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t length = c < 0x80                ? 1
                         : c >= 0xC2 && c < 0xE0 ? 2
                         : c >= 0xE0 && c < 0xF0 ? 3
                         : c >= 0xF0 && c < 0xF5 ? 4
                                                 : 0;
    for (std::size_t k = 1; k < length; ++k)
      if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) length = 0;
    const bool c1 = length == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;  // U+0080..U+009F
    if (length == 0 || c1 || c < 0x20 || c == 0x7F) {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02x", c);
      out += code;
      ++i;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  if (i < text.size()) out += "…";
  return out;
}

}  // namespace

CursesScreen::CursesScreen() = default;
CursesScreen::~CursesScreen() = default;

void CursesScreen::Start(const char* term, int in_fd, int out_fd, const struct termios& saved) {
  in_fd_ = in_fd;
  out_fd_ = out_fd;
  SCREEN* screen = newterm(term, stdout, stdin);
  if (screen == nullptr) throw std::runtime_error("unknown terminal type \"" + Shown(term) + "\"");
  set_term(screen);
  if (Capability("cup") == nullptr) {
    endwin();
    delscreen(screen);
    ::tcsetattr(in_fd_, TCSANOW, &saved);
    throw std::runtime_error("the terminal type \"" + Shown(term) +
                             "\" cannot place the cursor; a full-screen terminal is needed");
  }
  screen_ = screen;
  has_alternate_screen_ = Capability("rmcup") != nullptr;

  cbreak();  // not raw: Ctrl-C stays an interrupt
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);  // the keypad in the mode the description's key sequences are for
  {
    // No XON/XOFF flow control: Ctrl-S would freeze the screen until Ctrl-Q.
    struct termios modes;
    if (::tcgetattr(in_fd_, &modes) == 0) {
      modes.c_iflag &= ~static_cast<tcflag_t>(IXON);
      ::tcsetattr(in_fd_, TCSANOW, &modes);
      def_prog_mode();  // so that curses puts it back the same after Ctrl-Z
    }
  }
  typeahead(-1);  // finish each update even when keys are waiting
  // A lone Esc is told from the start of a key sequence by waiting this long
  // for more; short enough that Esc and the redrawn screen come within 30 ms.
  // ESCDELAY (ms) lengthens it for slow links.
  if (std::getenv("ESCDELAY") == nullptr) set_escdelay(15);

  for (int code = 0; code < 256; ++code) {
    const char32_t g = core::Cp866Glyph(static_cast<std::uint8_t>(code));
    const wchar_t wc = static_cast<wchar_t>(g);
    glyph_[code] = (g >= 0x20 && ::wcwidth(wc) == 1) ? g : (g == 0 ? U' ' : U'?');
  }
}

void CursesScreen::SetUpOutput() {
  OutputCapabilities caps;
  caps.cursor_address = With2("cup");
  caps.column_address = With1("hpa");
  caps.cursor_forward = With1("cuf");
  caps.cursor_backward = With1("cub");
  caps.cursor_right = Plain("cuf1");
  caps.cursor_left = Plain("cub1");
  caps.cursor_down = Plain("cud1");
  {
    // curses turns the newline's carriage return off; where it is still on,
    // a move down is taken only from the row's start.
    struct termios modes;
    caps.down_keeps_column = ::tcgetattr(out_fd_, &modes) == 0 && (modes.c_oflag & ONLCR) == 0;
  }
  caps.erase_characters = With1("ech");
  if (colour_mode_ != 0) {
    caps.foreground = With1("setaf");
    caps.background = With1("setab");
  }
  caps.scroll_region = With2("csr");
  caps.scroll_up = With1("indn");
  caps.scroll_down = With1("rin");
  caps.reset = Plain("sgr0");
  caps.normal_pair = colour_mode_ != 0 ? Plain("op") : std::string();
  caps.bold = Plain("bold");
  caps.blink = Plain("blink");
  caps.reverse = Plain("rev");
  caps.hide_cursor = Plain("civis");
  caps.show_cursor = Plain("cnorm");
  caps.clear = Plain("clear");
  caps.clear_to_end_of_line = Plain("el");
  if (const char* rep = Capability("rep")) {
    // Taken only in the form that repeats whatever character came before.
    const char* sample = tiparm(rep, 'x', 3);
    caps.repeat = sample != nullptr && WithoutPadding(sample) == "x\033[2b";
    // tmux (whatever TERM says inside it) repeats only ASCII characters.
    caps.repeat_any_character = caps.repeat && std::getenv("TMUX") == nullptr;
  }
  caps.back_colour_erase = Flag("bce");
  caps.auto_margins = Flag("am");
  caps.eat_newline_glitch = Flag("xenl");
  caps.colours = colour_mode_;
  writer_ = std::make_unique<CellWriter>(std::move(caps), glyph_);
  writer_->SetSize(COLS, LINES);
}

std::vector<KeySequence> CursesScreen::KeySequences() const {
  const Key home{0, scan::kHome}, end{0, scan::kEnd}, pgup{0, scan::kPgUp}, pgdn{0, scan::kPgDn};
  struct Named {
    const char* name;
    Key key;
  };
  const Named kNamed[] = {
      {"kcuu1", {0, scan::kUp}},    {"kcud1", {0, scan::kDown}},   {"kcub1", {0, scan::kLeft}},
      {"kcuf1", {0, scan::kRight}}, {"khome", home},  {"ka1", home},  {"kfnd", home},  // ESC [ 1 ~ on vt220s
      {"kend", end},  {"kc1", end},  {"kll", end},  {"kslt", end},  // ESC [ 4 ~ on vt220s
      {"kpp", pgup},  {"ka3", pgup}, {"knp", pgdn}, {"kc3", pgdn},
      {"kich1", {0, scan::kInsert}}, {"kdch1", {0, scan::kDelete}}, {"kent", {kEnter, 0}},
      {"kbs", {kBackspace, 0}},
  };
  std::vector<KeySequence> keys;
  for (const Named& n : kNamed)
    if (const char* s = Capability(n.name)) keys.push_back({s, n.key});
  for (int f = 1; f <= 10; ++f) {
    const std::string name = "kf" + std::to_string(f);
    if (const char* s = Capability(name.c_str()))
      keys.push_back({s, Key{0, static_cast<std::uint8_t>(scan::kF1 + f - 1)}});
  }
  return keys;
}

int CursesScreen::EscapeDelay() const { return get_escdelay(); }

void CursesScreen::BeforeRead() {
  // The round trip at the start left the keypad mode; it is entered when
  // input is first read.
  if (!keypad_on_) {
    keypad(stdscr, TRUE);
    keypad_on_ = true;
  }
}

void CursesScreen::StartDrawing() {
  // Until curses has once left the screen and come back, it hands the
  // terminal every cursor move of an update as a write of its own (some 30 for
  // a dialog box: a half-drawn box can be seen, and each is a packet over a
  // network).  One round trip now, before anything is drawn, makes an update
  // one write (or two, for more than 2 KB); before colours are started, so
  // that coming back does not reset the terminal's palette.
  endwin();
  doupdate();

  SetUpColours();
  {
    // Blank cells beyond the 80x25 screen (a larger terminal) are black.
    unsigned attrs;
    short pair;
    CellLook(0x00, attrs, pair);
    cchar_t blank;
    wchar_t space[2] = {L' ', L'\0'};
    setcchar(&blank, space, attrs, pair, nullptr);
    wbkgrndset(stdscr, &blank);
  }
  if (const char* ss = Capability("Ss")) {
    if (const char* underline = tiparm(ss, 4)) cursor_shape_ = WithoutPadding(underline);
    if (const char* se = Capability("Se"))
      cursor_reset_ = WithoutPadding(se);
    else if (const char* fallback = tiparm(ss, 0))
      cursor_reset_ = WithoutPadding(fallback);
  }
  SetUpOutput();
  doupdate();  // what curses has yet to send (colours started) goes before the first frame
  WriteAll(out_fd_, cursor_shape_);
}

void CursesScreen::FirstScreen() {
  too_small_ = COLS < kScreenColumns || LINES < kScreenRows;
  werase(stdscr);
  clearok(curscr, TRUE);
  if (too_small_) ShowTooSmall();
}

void CursesScreen::End() {
  std::string out = writer_ ? writer_->Release() + writer_->Cursor(true) : std::string();
  WriteAll(out_fd_, out + cursor_reset_);
  endwin();
  if (!has_alternate_screen_) WriteAll(out_fd_, "\r\n");
}

void CursesScreen::Leave() {
  End();
  keypad_on_ = false;
}

void CursesScreen::Return() {
  // After endwin, an update takes the terminal back: the program's line
  // settings, the alternate screen, the keypad mode.
  doupdate();
  if (writer_) {
    writer_->ForgetCursorShown();
    writer_->Invalidate();
  }
  WriteAll(out_fd_, cursor_shape_);
}

void CursesScreen::Delete() {
  if (screen_ != nullptr) delscreen(static_cast<SCREEN*>(screen_));
  screen_ = nullptr;
}

std::string CursesScreen::RestoreBytes() const {
  // Attributes off, cursor shown in its normal shape, keypad local, the
  // cursor on the last row, main screen back.
  std::string s;
  auto add = [&](const char* name) {
    if (const char* cap = Capability(name)) s += WithoutPadding(cap);
  };
  add("sgr0");
  add("op");
  add("cnorm");
  s += cursor_reset_;
  add("rmkx");
  if (const char* cup = Capability("cup")) {
    const int last_row = LINES > 0 ? LINES - 1 : 0;
    if (const char* move = tiparm(cup, last_row, 0)) s += WithoutPadding(move);
  }
  add("rmcup");
  if (!has_alternate_screen_) s += "\r\n";
  return s;
}

// --- colours -------------------------------------------------------------

void CursesScreen::SetUpColours() {
  if (!has_colors() || start_color() == ERR) {
    colour_mode_ = 0;
    return;
  }
  // Every cell names its colours; pair 0 is only what curses switches back to
  // after each update.  As the terminal's own colours that is one short
  // "original pair" sequence instead of setting white on black each time.
  use_default_colors();
  if (COLORS >= 256 && COLOR_PAIRS > 128)
    colour_mode_ = 256;
  else if (COLORS >= 16)
    colour_mode_ = 16;
  else
    colour_mode_ = 8;
}

short CursesScreen::PairFor(int fg, int bg) {
  const int key = (fg << 16) | bg;
  auto it = pairs_.find(key);
  if (it != pairs_.end()) return it->second;
  if (next_pair_ < COLOR_PAIRS && next_pair_ < 0x7FFF &&
      init_pair(next_pair_, static_cast<short>(fg), static_cast<short>(bg)) != ERR) {
    pairs_.emplace(key, next_pair_);
    return next_pair_++;
  }
  // Out of pairs (an 8-colour terminal with 63 of them): the closest one that
  // keeps the background, else any.
  for (const auto& [k, pair] : pairs_)
    if ((k & 0xFFFF) == bg) return pair;
  return pairs_.empty() ? 0 : pairs_.begin()->second;
}

void CursesScreen::CellLook(Attribute a, unsigned& attrs, short& pair) {
  const platform::CellLook look = LookOf(a, colour_mode_);
  attrs = look.blink ? A_BLINK : A_NORMAL;
  if (look.bold) attrs |= A_BOLD;
  if (look.reverse) attrs |= A_REVERSE;
  pair = colour_mode_ == 0 ? 0 : PairFor(look.foreground, look.background);
}

// --- drawing -------------------------------------------------------------

void CursesScreen::Draw(const ScreenBuffer& screen) {
  writer_->SetSize(COLS, LINES);
  WriteAll(out_fd_, writer_->Frame(screen));
}

void CursesScreen::SetCursor(int state) { WriteAll(out_fd_, writer_->Cursor(state != 0)); }

void CursesScreen::Release() {
  WriteAll(out_fd_, writer_->Release());
  writer_->Invalidate();
}

// Drawn by curses: the terminal is handed over to it with the colours
// reset, and the next frame starts from a cleared terminal.
void CursesScreen::ShowTooSmall() {
  SetCursor(0);
  Release();
  leaveok(stdscr, TRUE);
  werase(stdscr);
  // Light grey on the black of the empty screen (the screen's own blank is
  // black on black, which the words would otherwise take).
  unsigned attrs;
  short pair;
  CellLook(0x07, attrs, pair);
  wattr_set(stdscr, attrs, pair, nullptr);
  const std::wstring size = std::to_wstring(COLS) + L"\u00D7" + std::to_wstring(LINES);
  const std::wstring words = L"Окно терминала слишком мало: нужно 80\u00D725, сейчас " + size +
                             L". Увеличьте окно.";
  // Word-wrapped to whatever width there is.
  const int width = COLS > 0 ? COLS : 1;
  int row = 0;
  std::wstring line;
  std::size_t start = 0;
  auto flush = [&] {
    if (row < LINES) mvwaddnwstr(stdscr, row, 0, line.c_str(), static_cast<int>(line.size()));
    ++row;
    line.clear();
  };
  while (start < words.size()) {
    std::size_t end = words.find(L' ', start);
    if (end == std::wstring::npos) end = words.size();
    std::wstring word = words.substr(start, end - start);
    start = end + 1;
    while (static_cast<int>(word.size()) > width) {  // a word longer than the line
      if (!line.empty()) flush();
      line = word.substr(0, width);
      word = word.substr(width);
      flush();
    }
    if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > width) flush();
    if (!line.empty()) line += L' ';
    line += word;
  }
  if (!line.empty()) flush();
  wattr_set(stdscr, A_NORMAL, 0, nullptr);
  wrefresh(stdscr);
}

void CursesScreen::CheckSize() { too_small_ = COLS < kScreenColumns || LINES < kScreenRows; }

void CursesScreen::Redraw(const ScreenBuffer* last) {
  writer_->Invalidate();  // the picture goes with a full clear
  writer_->ForgetCursor();
  clearok(curscr, TRUE);
  CheckSize();
  if (too_small_) {
    ShowTooSmall();
    return;
  }
  if (last != nullptr) Draw(*last);
}

void CursesScreen::TakeNewSize() {
  struct winsize size;
  if (::ioctl(out_fd_, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return;
  if (size.ws_row != LINES || size.ws_col != COLS) resizeterm(size.ws_row, size.ws_col);
}

void CursesScreen::Resized(bool suspended, const ScreenBuffer* last) {
  writer_->Invalidate();  // the terminal's contents are not to be trusted now
  writer_->ForgetCursor();
  clearok(curscr, TRUE);
  CheckSize();
  if (suspended) return;  // drawn in full when the picture is gone
  if (too_small_) {
    ShowTooSmall();
    return;
  }
  if (last != nullptr) Draw(*last);
}

void CursesScreen::Continued(const ScreenBuffer* last) {
  // Whoever had the terminal meanwhile may have changed its settings.
  reset_prog_mode();
  keypad_on_ = false;
  writer_->Release();
  writer_->ForgetCursorShown();
  writer_->Invalidate();
  if (!too_small_ && last != nullptr) Draw(*last);
}

void CursesScreen::BeforeRawWrite() {
  WriteAll(out_fd_, writer_->Release());
}

// --- raw access ----------------------------------------------------------

bool CursesScreen::WriteRaw(std::string_view bytes) {
  std::fflush(stdout);
  return WriteToTerminal(out_fd_, bytes);
}

std::string CursesScreen::ReadRaw(int timeout_ms, const std::function<bool(std::string_view)>& complete) {
  return ReadFromTerminal(in_fd_, timeout_ms, complete);
}

TerminalGeometry CursesScreen::Geometry() {
  TerminalGeometry g;
  struct winsize size;
  if (::ioctl(out_fd_, TIOCGWINSZ, &size) == 0) {
    g.columns = size.ws_col;
    g.rows = size.ws_row;
    g.pixel_width = size.ws_xpixel;
    g.pixel_height = size.ws_ypixel;
  } else {
    g.columns = COLS;
    g.rows = LINES;
  }
  return g;
}

}  // namespace platform
