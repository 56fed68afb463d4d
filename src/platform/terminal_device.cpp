// The console device of a real terminal, on ncursesw.
//
// The screen buffer is drawn cell by cell as CP866 glyphs; only cells that
// changed since the last Present are handed to ncurses, which sends the
// terminal just those.  Keys are decoded into the character codes and scan
// codes of a PC keyboard.  Whatever way the process ends (normal exit, a
// terminating signal, a crash, an uncaught exception) the terminal is given
// back in the state it was found in.
#include "platform/terminal_device.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <exception>
#include <map>
#include <optional>
#include <tuple>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/cp866.h"
#include "platform/signal_cleanup.h"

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

// ---------------------------------------------------------------------------
// Terminal restore, usable from a signal handler.
//
// Everything the handler touches is plain static data prepared beforehand: the
// bytes that put the terminal back (attributes off, cursor shown in its normal
// shape, keypad local, main screen back) and the line settings captured before
// curses took the terminal over.

constexpr std::size_t kRestoreCapacity = 1024;

struct RestoreBytes {
  char bytes[kRestoreCapacity];
  volatile sig_atomic_t length;
};

RestoreBytes g_restore[2];
volatile sig_atomic_t g_restore_index = 0;
volatile sig_atomic_t g_active = 0;  // the terminal is ours and not yet given back
int g_tty_in = -1;
int g_tty_out = -1;
struct termios g_saved_termios;

constexpr int kTerminatingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void WriteAll(int fd, const char* data, std::size_t length) {
  while (length > 0) {
    ssize_t n = ::write(fd, data, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += n;
    length -= static_cast<std::size_t>(n);
  }
}

// Async-signal-safe: write(), tcsetattr() and plain loads only.
void RestoreFromSignal() {
  if (!g_active) return;
  g_active = 0;
  const RestoreBytes& r = g_restore[g_restore_index];
  WriteAll(g_tty_out, r.bytes, static_cast<std::size_t>(r.length));
  ::tcsetattr(g_tty_in, TCSANOW, &g_saved_termios);
}

extern "C" void OnSignal(int sig) {
  int saved_errno = errno;
  RestoreFromSignal();
  RemoveFileOnSignal();  // the report shown at the time (work.tmp)
  // Then the signal's own default action: terminate (or dump core).
  ::signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(sig);
  errno = saved_errno;
}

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

// ---------------------------------------------------------------------------
// Colours.

// DOS colour order is blue-green-red in bits 0-2; ANSI order is red-green-blue.
int DosToAnsi(int colour) {
  int low = colour & 7;
  int swapped = ((low & 1) << 2) | (low & 2) | ((low & 4) >> 2);
  return swapped | (colour & 8);
}

constexpr unsigned kCgaPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// The nearest colour of the xterm 256-colour cube (16-231) or grey ramp
// (232-255); the first 16 are left alone, terminals theme them.
int Nearest256(unsigned rgb) {
  static constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
  int r = static_cast<int>((rgb >> 16) & 0xFF), g = static_cast<int>((rgb >> 8) & 0xFF),
      b = static_cast<int>(rgb & 0xFF);
  auto distance = [&](int rr, int gg, int bb) {
    return (rr - r) * (rr - r) + (gg - g) * (gg - g) + (bb - b) * (bb - b);
  };
  int best = 16, best_distance = 1 << 30;
  for (int i = 0; i < 216; ++i) {
    int d = distance(kLevels[i / 36], kLevels[(i / 6) % 6], kLevels[i % 6]);
    if (d < best_distance) best = 16 + i, best_distance = d;
  }
  for (int i = 0; i < 24; ++i) {
    int level = 8 + 10 * i;
    int d = distance(level, level, level);
    if (d < best_distance) best = 232 + i, best_distance = d;
  }
  return best;
}

// ---------------------------------------------------------------------------
// Keys.

Key Extended(std::uint8_t scan) { return Key{0, scan}; }

// Escape sequences some terminal types send for these keys without their
// terminfo entry naming them.  Added only where the entry has nothing.
struct ExtraKey {
  const char* sequence;
  int code;
};
const ExtraKey kExtraKeys[] = {
    {"\033[1~", KEY_HOME},  {"\033[7~", KEY_HOME},  {"\033[H", KEY_HOME},   {"\033OH", KEY_HOME},
    {"\033[4~", KEY_END},   {"\033[8~", KEY_END},   {"\033[F", KEY_END},    {"\033OF", KEY_END},
    {"\033[A", KEY_UP},     {"\033[B", KEY_DOWN},   {"\033[C", KEY_RIGHT},  {"\033[D", KEY_LEFT},
    {"\033OA", KEY_UP},     {"\033OB", KEY_DOWN},   {"\033OC", KEY_RIGHT},  {"\033OD", KEY_LEFT},
    {"\033[5~", KEY_PPAGE}, {"\033[6~", KEY_NPAGE}, {"\033[2~", KEY_IC},    {"\033[3~", KEY_DC},
    {"\033OM", KEY_ENTER},
    {"\033OP", KEY_F(1)},   {"\033OQ", KEY_F(2)},   {"\033OR", KEY_F(3)},   {"\033OS", KEY_F(4)},
    {"\033[11~", KEY_F(1)}, {"\033[12~", KEY_F(2)}, {"\033[13~", KEY_F(3)}, {"\033[14~", KEY_F(4)},
    {"\033[[A", KEY_F(1)},  {"\033[[B", KEY_F(2)},  {"\033[[C", KEY_F(3)},  {"\033[[D", KEY_F(4)},
    {"\033[[E", KEY_F(5)},  {"\033[15~", KEY_F(5)}, {"\033[17~", KEY_F(6)}, {"\033[18~", KEY_F(7)},
    {"\033[19~", KEY_F(8)}, {"\033[20~", KEY_F(9)}, {"\033[21~", KEY_F(10)},
};

std::optional<Key> DecodeFunctionKey(int code) {
  switch (code) {
    case KEY_UP: return Extended(scan::kUp);
    case KEY_DOWN: return Extended(scan::kDown);
    case KEY_LEFT: return Extended(scan::kLeft);
    case KEY_RIGHT: return Extended(scan::kRight);
    case KEY_HOME:
    case KEY_A1:
    case KEY_FIND:  // what vt220-style entries call the key that sends ESC [ 1 ~
      return Extended(scan::kHome);
    case KEY_END:
    case KEY_C1:
    case KEY_LL:
    case KEY_SELECT:  // ESC [ 4 ~ on vt220-style entries
      return Extended(scan::kEnd);
    case KEY_PPAGE:
    case KEY_A3: return Extended(scan::kPgUp);
    case KEY_NPAGE:
    case KEY_C3: return Extended(scan::kPgDn);
    case KEY_IC: return Extended(scan::kInsert);
    case KEY_DC: return Extended(scan::kDelete);
    case KEY_ENTER: return Key{kEnter, 0};
    case KEY_BACKSPACE: return Key{kBackspace, 0};
    default: break;
  }
  if (code >= KEY_F(1) && code <= KEY_F(10))
    return Extended(static_cast<std::uint8_t>(scan::kF1 + (code - KEY_F(1))));
  return std::nullopt;
}

// An ordinary character: its CP866 code, or nothing for controls and
// characters the code page lacks.
std::optional<Key> DecodeCharacter(wint_t ch) {
  switch (ch) {
    case L'\r':
    case L'\n': return Key{kEnter, 0};
    case 0x7F:
    case 0x08: return Key{kBackspace, 0};
    case L'\t': return Key{9, 0};
    default: break;
  }
  if (ch < 0x20 || (ch >= 0x80 && ch < 0xA0)) return std::nullopt;
  int code = core::UnicodeToCp866(static_cast<char32_t>(ch));
  if (code < 0x20 || code == 0x7F || code > 0xFF) return std::nullopt;
  return Key{static_cast<std::uint8_t>(code), 0};
}

}  // namespace

// ---------------------------------------------------------------------------

struct TerminalDevice::State {
  SCREEN* screen = nullptr;
  FILE* out = nullptr;
  FILE* in = nullptr;

  int colour_mode = 0;  // 0 none, 8, 16 or 256
  std::map<int, short> pairs;  // (foreground << 16 | background) -> pair
  short next_pair = 1;
  wchar_t glyph[256]{};

  std::string cursor_shape;  // underline cursor, or empty
  std::string cursor_reset;  // the terminal's own cursor shape again
  bool has_alternate_screen = false;

  ScreenBuffer last{};
  bool have_last = false;
  std::array<std::array<Cell, kScreenColumns>, kScreenRows> drawn{};
  bool drawn_valid = false;
  bool too_small = false;
  int cursor_state = -1;  // what curs_set last got
  int failed_reads = 0;   // blocking reads in a row that gave nothing
  bool suspended = false;  // a picture is on the terminal: the screen is only remembered

  struct sigaction old_actions[NSIG];
  bool handled[NSIG]{};
  std::terminate_handler old_terminate = nullptr;

  void SetUpColours();
  short PairFor(int fg, int bg);
  void CellLook(Attribute a, attr_t& attrs, short& pair);
  void DrawCell(int column, int row, const Cell& cell);
  void PlaceCursor(const ScreenBuffer& screen);
  void SetCursor(int state);
  void Draw(const ScreenBuffer& screen);
  void ShowTooSmall();
  void OnResize();
  void BuildRestoreBytes();
  void InstallHandlers();
  void RemoveHandlers();
  void Restore();

  // Input read ahead after an Esc, to be decoded next: wget_wch's result and
  // character.
  std::optional<std::pair<int, wint_t>> pending;

  enum class Got { kKey, kNothing, kIgnored };
  Got Next(int timeout_ms, Key& key);
  Got AfterEscape(Key& key);
  void WaitAfterError();
};

namespace {
// The one device that owns the terminal, and how to give the terminal back
// from an exit handler (set by Open, which can see the device's state).
void* g_open = nullptr;
void (*g_restore_open)() = nullptr;

void RestoreAtExit() {
  if (g_open != nullptr && g_restore_open != nullptr) g_restore_open();
}

bool g_atexit_registered = false;
}  // namespace

// --- colours -------------------------------------------------------------

void TerminalDevice::State::SetUpColours() {
  if (!has_colors() || start_color() == ERR) {
    colour_mode = 0;
    return;
  }
  // Every cell names its colours; pair 0 is only what curses switches back to
  // after each update.  As the terminal's own colours that is one short
  // "original pair" sequence instead of setting white on black each time.
  use_default_colors();
  if (COLORS >= 256 && COLOR_PAIRS > 128)
    colour_mode = 256;
  else if (COLORS >= 16)
    colour_mode = 16;
  else
    colour_mode = 8;
}

short TerminalDevice::State::PairFor(int fg, int bg) {
  int key = (fg << 16) | bg;
  auto it = pairs.find(key);
  if (it != pairs.end()) return it->second;
  if (next_pair < COLOR_PAIRS && next_pair < 0x7FFF && init_pair(next_pair, static_cast<short>(fg), static_cast<short>(bg)) != ERR) {
    pairs.emplace(key, next_pair);
    return next_pair++;
  }
  // Out of pairs (an 8-colour terminal with 63 of them): the closest one that
  // keeps the background, else any.
  for (const auto& [k, pair] : pairs)
    if ((k & 0xFFFF) == bg) return pair;
  return pairs.empty() ? 0 : pairs.begin()->second;
}

void TerminalDevice::State::CellLook(Attribute a, attr_t& attrs, short& pair) {
  int fg = a & 0x0F, bg = (a >> 4) & 0x07;
  attrs = (a & 0x80) ? A_BLINK : A_NORMAL;
  switch (colour_mode) {
    case 256: {
      // Searched once: the search costs more than drawing the cell.
      static const std::array<int, 16> kNearest = [] {
        std::array<int, 16> table{};
        for (int i = 0; i < 16; ++i) table[i] = Nearest256(kCgaPalette[i]);
        return table;
      }();
      pair = PairFor(kNearest[fg], kNearest[bg]);
      break;
    }
    case 16:
      pair = PairFor(DosToAnsi(fg), DosToAnsi(bg));
      break;
    case 8:
      pair = PairFor(DosToAnsi(fg & 7), DosToAnsi(bg));
      if (fg & 8) attrs |= A_BOLD;
      break;
    default:  // monochrome, as a monochrome adapter shows colours: a light grey
              // ground is reverse video, bright text is bold
      pair = 0;
      if (bg == 7) attrs |= A_REVERSE;
      if (fg & 8) attrs |= A_BOLD;
      break;
  }
}

// --- drawing -------------------------------------------------------------

void TerminalDevice::State::DrawCell(int column, int row, const Cell& cell) {
  attr_t attrs;
  short pair;
  CellLook(cell.attr, attrs, pair);
  wchar_t text[2] = {glyph[cell.ch], L'\0'};
  cchar_t cc;
  setcchar(&cc, text, attrs, pair, nullptr);
  // The "n" form neither moves the cursor nor scrolls at the last cell.
  mvwadd_wchnstr(stdscr, row - 1, column - 1, &cc, 1);
}

void TerminalDevice::State::SetCursor(int state) {
  if (state == cursor_state) return;
  cursor_state = state;
  curs_set(state);
}

void TerminalDevice::State::PlaceCursor(const ScreenBuffer& screen) {
  if (!screen.cursor_visible) {
    leaveok(stdscr, TRUE);  // no cursor movement at all after an update
    return;
  }
  int column = screen.window.x1 + screen.cursor_x - 1;
  int row = screen.window.y1 + screen.cursor_y - 1;
  column = column < 1 ? 1 : column > kScreenColumns ? kScreenColumns : column;
  row = row < 1 ? 1 : row > kScreenRows ? kScreenRows : row;
  leaveok(stdscr, FALSE);
  wmove(stdscr, row - 1, column - 1);
}

void TerminalDevice::State::Draw(const ScreenBuffer& screen) {
  for (int row = 1; row <= kScreenRows; ++row)
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell& cell = screen.At(column, row);
      Cell& shown = drawn[row - 1][column - 1];
      if (drawn_valid && shown == cell) continue;
      DrawCell(column, row, cell);
      shown = cell;
    }
  drawn_valid = true;
  PlaceCursor(screen);
  if (!screen.cursor_visible) SetCursor(0);
  wrefresh(stdscr);
  if (screen.cursor_visible) SetCursor(1);
}

void TerminalDevice::State::ShowTooSmall() {
  SetCursor(0);
  leaveok(stdscr, TRUE);
  werase(stdscr);
  // Light grey on the black of the empty screen (the screen's own blank is
  // black on black, which the words would otherwise take).
  attr_t attrs;
  short pair;
  CellLook(0x07, attrs, pair);
  wattr_set(stdscr, attrs, pair, nullptr);
  std::wstring size = std::to_wstring(COLS) + L"\u00D7" + std::to_wstring(LINES);
  std::wstring words = L"Окно терминала слишком мало: нужно 80\u00D725, сейчас " + size +
                       L". Увеличьте окно.";
  // Word-wrapped to whatever width there is.
  int width = COLS > 0 ? COLS : 1, row = 0;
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

void TerminalDevice::State::OnResize() {
  // ncurses has already resized its screens to the new size.
  BuildRestoreBytes();
  if (suspended) {  // drawn in full when the picture is gone
    too_small = COLS < kScreenColumns || LINES < kScreenRows;
    drawn_valid = false;
    return;
  }
  clearok(curscr, TRUE);  // the terminal's contents are not to be trusted now
  too_small = COLS < kScreenColumns || LINES < kScreenRows;
  if (too_small) {
    drawn_valid = false;
    ShowTooSmall();
    return;
  }
  werase(stdscr);  // beyond 80x25 everything stays black
  drawn_valid = false;
  if (have_last) {
    cursor_state = -1;
    Draw(last);
  } else {
    wrefresh(stdscr);
  }
}

// --- restore -------------------------------------------------------------

void TerminalDevice::State::BuildRestoreBytes() {
  std::string s;
  auto add = [&](const char* name) {
    if (const char* cap = Capability(name)) s += WithoutPadding(cap);
  };
  add("sgr0");
  add("op");
  add("cnorm");
  s += cursor_reset;
  add("rmkx");
  if (const char* cup = Capability("cup")) {
    int last_row = LINES > 0 ? LINES - 1 : 0;
    if (const char* move = tiparm(cup, last_row, 0)) s += WithoutPadding(move);
  }
  add("rmcup");
  if (!has_alternate_screen) s += "\r\n";
  if (s.size() > kRestoreCapacity) s.resize(kRestoreCapacity);

  // Fill the buffer the handler is not reading, then switch to it.
  int spare = 1 - g_restore_index;
  std::memcpy(g_restore[spare].bytes, s.data(), s.size());
  g_restore[spare].length = static_cast<sig_atomic_t>(s.size());
  g_restore_index = spare;
}

void TerminalDevice::State::InstallHandlers() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  for (int sig : kTerminatingSignals) {
    struct sigaction old;
    if (sigaction(sig, nullptr, &old) != 0) continue;
    if (old.sa_handler == SIG_IGN) continue;  // started with it ignored (nohup): keep that
    if (sigaction(sig, &action, &old_actions[sig]) == 0) handled[sig] = true;
  }
  for (int sig : kFatalSignals)
    if (sigaction(sig, &action, &old_actions[sig]) == 0) handled[sig] = true;
  old_terminate = std::set_terminate([] {
    RestoreAtExit();
    std::abort();
  });
}

void TerminalDevice::State::RemoveHandlers() {
  for (int sig = 1; sig < NSIG; ++sig)
    if (handled[sig]) {
      sigaction(sig, &old_actions[sig], nullptr);
      handled[sig] = false;
    }
  std::set_terminate(old_terminate);
}

void TerminalDevice::State::Restore() {
  if (!g_active) return;
  if (!cursor_reset.empty()) putp(cursor_reset.c_str());
  endwin();
  g_active = 0;
  if (!has_alternate_screen) WriteAll(g_tty_out, "\r\n", 2);
  ::tcsetattr(g_tty_in, TCSANOW, &g_saved_termios);
}

// --- keys ----------------------------------------------------------------

// A blocking read gave nothing: a signal, or the terminal is gone (hung up
// with SIGHUP ignored, or closed).  Never spin on a dead terminal.
void TerminalDevice::State::WaitAfterError() {
  if (errno == EINTR) {
    failed_reads = 0;
    return;
  }
  struct pollfd p = {g_tty_in, POLLIN, 0};
  bool hung_up = ::poll(&p, 1, 0) >= 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
  if (hung_up || ++failed_reads > 300) throw std::runtime_error("the terminal has gone away");
  ::usleep(10000);
}

// After an Esc.  When "[" or "O" follows at once, this is a sequence that
// ncurses did not recognise (a key its terminal entry does not list, a mouse
// report): all of it is dropped.  Anything else that follows at once (another
// key typed or pasted quickly, or the second half of an Alt combination) is
// kept for the next read, and the Esc is delivered.
TerminalDevice::State::Got TerminalDevice::State::AfterEscape(Key& key) {
  key = Key{kEsc, 0};
  wtimeout(stdscr, 0);
  wint_t ch;
  int r = wget_wch(stdscr, &ch);
  if (r == ERR) return Got::kKey;
  if (r != OK || (ch != L'[' && ch != L'O')) {
    pending = {r, ch};
    return Got::kKey;
  }
  wtimeout(stdscr, 20);
  if (ch == L'[') {
    // Control sequence: parameter and intermediate bytes, then one final byte.
    int parameters = 0;
    for (int i = 0; i < 64; ++i) {
      int r2 = wget_wch(stdscr, &ch);
      if (r2 == ERR) break;
      if (r2 != OK) {  // a whole key after all: keep it
        pending = {r2, ch};
        break;
      }
      if (ch >= 0x40 && ch <= 0x7E) {
        if (ch == L'M' && parameters == 0)  // old-style mouse report: three raw bytes follow
          for (int k = 0; k < 3 && wget_wch(stdscr, &ch) != ERR; ++k) {
          }
        break;
      }
      if (ch < 0x20 || ch > 0x3F) {  // not a control sequence after all
        pending = {r2, ch};
        break;
      }
      ++parameters;
    }
  } else {
    int r2 = wget_wch(stdscr, &ch);  // the one byte after ESC O
    if (r2 == KEY_CODE_YES) pending = {r2, ch};
  }
  return Got::kIgnored;
}

TerminalDevice::State::Got TerminalDevice::State::Next(int timeout_ms, Key& key) {
  int r;
  wint_t ch;
  if (pending) {
    std::tie(r, ch) = *pending;
    pending.reset();
  } else {
    wtimeout(stdscr, timeout_ms);
    errno = 0;
    r = wget_wch(stdscr, &ch);
    if (r == ERR) return Got::kNothing;
  }
  std::optional<Key> decoded;
  if (r == KEY_CODE_YES) {
    if (ch == KEY_RESIZE) {
      OnResize();
      return Got::kIgnored;
    }
    if (ch == KEY_MOUSE) {
      MEVENT event;
      getmouse(&event);
      return Got::kIgnored;
    }
    decoded = DecodeFunctionKey(static_cast<int>(ch));
  } else {
    if (ch == 27) return AfterEscape(key);
    decoded = DecodeCharacter(ch);
  }
  if (!decoded) return Got::kIgnored;
  key = *decoded;
  return Got::kKey;
}

// ---------------------------------------------------------------------------

TerminalDevice::TerminalDevice() : state_(std::make_unique<State>()) {}

std::unique_ptr<TerminalDevice> TerminalDevice::Open() {
  if (g_open != nullptr) throw std::runtime_error("the terminal is already in use");
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO))
    throw std::runtime_error("TAVIK needs a terminal: standard input and output must be a terminal");

  // Glyphs need a UTF-8 locale; a C or POSIX one falls back to C.UTF-8.
  std::setlocale(LC_ALL, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) {
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) std::setlocale(LC_CTYPE, "C.utf8");
  }
  // Numbers are read and written with a decimal point whatever the user's locale.
  std::setlocale(LC_NUMERIC, "C");

  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0')
    throw std::runtime_error("the terminal type is not set (TERM is empty)");

  if (::tcgetattr(STDIN_FILENO, &g_saved_termios) != 0)
    throw std::runtime_error("cannot read the terminal settings");

  std::unique_ptr<TerminalDevice> device(new TerminalDevice());
  State& s = *device->state_;
  s.in = stdin;
  s.out = stdout;
  g_tty_in = STDIN_FILENO;
  g_tty_out = STDOUT_FILENO;
  s.screen = newterm(term, s.out, s.in);
  if (s.screen == nullptr)
    throw std::runtime_error(std::string("unknown terminal type \"") + term + "\"");
  set_term(s.screen);
  if (Capability("cup") == nullptr) {
    endwin();
    delscreen(s.screen);
    s.screen = nullptr;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_termios);
    throw std::runtime_error(std::string("the terminal type \"") + term +
                             "\" cannot place the cursor; a full-screen terminal is needed");
  }
  g_active = 1;
  g_open = &s;
  g_restore_open = [] { static_cast<State*>(g_open)->Restore(); };
  s.has_alternate_screen = Capability("rmcup") != nullptr;

  cbreak();  // not raw: Ctrl-C stays an interrupt
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  {
    // No XON/XOFF flow control: Ctrl-S would freeze the screen until Ctrl-Q.
    struct termios modes;
    if (::tcgetattr(STDIN_FILENO, &modes) == 0) {
      modes.c_iflag &= ~static_cast<tcflag_t>(IXON);
      ::tcsetattr(STDIN_FILENO, TCSANOW, &modes);
      def_prog_mode();  // so that curses puts it back the same after Ctrl-Z
    }
  }
  typeahead(-1);  // finish each update even when keys are waiting
  // A lone Esc is told from the start of a key sequence by waiting this long
  // for more; short enough that Esc and the redrawn screen come within 30 ms.
  // ESCDELAY (ms) lengthens it for slow links.
  if (std::getenv("ESCDELAY") == nullptr) set_escdelay(15);

  for (const ExtraKey& extra : kExtraKeys)
    if (key_defined(extra.sequence) == 0) define_key(extra.sequence, extra.code);

  for (int code = 0; code < 256; ++code) {
    char32_t g = core::Cp866Glyph(static_cast<std::uint8_t>(code));
    wchar_t wc = static_cast<wchar_t>(g);
    s.glyph[code] = (g >= 0x20 && ::wcwidth(wc) == 1) ? wc : (g == 0 ? L' ' : L'?');
  }

  // Until curses has once left the screen and come back, it hands the
  // terminal every cursor move of an update as a write of its own (some 30 for
  // a dialog box: a half-drawn box can be seen, and each is a packet over a
  // network).  One round trip now, before anything is drawn, makes an update
  // one write (or two, for more than 2 KB); before colours are started, so
  // that coming back does not reset the terminal's palette.
  endwin();
  doupdate();

  s.SetUpColours();
  {
    // Blank cells beyond the 80x25 screen (a larger terminal) are black.
    attr_t attrs;
    short pair;
    s.CellLook(0x00, attrs, pair);
    cchar_t blank;
    wchar_t space[2] = {L' ', L'\0'};
    setcchar(&blank, space, attrs, pair, nullptr);
    wbkgrndset(stdscr, &blank);
  }

  if (const char* ss = Capability("Ss")) {
    if (const char* underline = tiparm(ss, 4)) s.cursor_shape = WithoutPadding(underline);
    if (const char* se = Capability("Se"))
      s.cursor_reset = WithoutPadding(se);
    else if (const char* fallback = tiparm(ss, 0))
      s.cursor_reset = WithoutPadding(fallback);
  }
  if (!s.cursor_shape.empty()) putp(s.cursor_shape.c_str());

  s.BuildRestoreBytes();
  s.InstallHandlers();
  if (!g_atexit_registered) {
    g_atexit_registered = true;
    std::atexit(RestoreAtExit);
  }

  s.too_small = COLS < kScreenColumns || LINES < kScreenRows;
  werase(stdscr);
  clearok(curscr, TRUE);
  if (s.too_small) s.ShowTooSmall();
  SetRawTerminal(device.get());
  return device;
}

TerminalDevice::~TerminalDevice() {
  if (!state_) return;
  if (CurrentRawTerminal() == this) SetRawTerminal(nullptr);
  state_->Restore();
  state_->RemoveHandlers();
  if (state_->screen != nullptr) delscreen(state_->screen);
  state_->screen = nullptr;
  if (g_open == state_.get()) g_open = nullptr, g_restore_open = nullptr;
}

void TerminalDevice::Present(const ScreenBuffer& screen) {
  State& s = *state_;
  s.last = screen;
  s.have_last = true;
  if (s.too_small || s.suspended) return;  // the message (or the picture) stays
  s.Draw(screen);
}

Key TerminalDevice::ReadKey() {
  State& s = *state_;
  Key key;
  for (;;) {
    switch (s.Next(-1, key)) {
      case State::Got::kKey:
        s.failed_reads = 0;
        if (!s.too_small) return key;  // keys typed blind are dropped
        break;
      case State::Got::kNothing:
        s.WaitAfterError();
        break;
      case State::Got::kIgnored:
        break;
    }
  }
}

std::optional<Key> TerminalDevice::PollKey() {
  State& s = *state_;
  Key key;
  for (;;) {
    switch (s.Next(0, key)) {
      case State::Got::kKey:
        if (!s.too_small) return key;
        break;
      case State::Got::kNothing:
        return std::nullopt;
      case State::Got::kIgnored:
        break;
    }
  }
}

// ---------------------------------------------------------------------------
// Raw access for the graphics presenters.

void TerminalDevice::SuspendDrawing() {
  State& s = *state_;
  s.suspended = true;
  s.SetCursor(0);
}

void TerminalDevice::ResumeDrawing() {
  State& s = *state_;
  if (!s.suspended) return;
  s.suspended = false;
  s.drawn_valid = false;
  s.cursor_state = -1;
  clearok(curscr, TRUE);  // the picture goes with a full clear
  s.too_small = COLS < kScreenColumns || LINES < kScreenRows;
  if (s.too_small) {
    s.ShowTooSmall();
    return;
  }
  werase(stdscr);
  if (s.have_last)
    s.Draw(s.last);
  else
    wrefresh(stdscr);
}

bool TerminalDevice::WriteRaw(std::string_view bytes) {
  std::fflush(state_->out);
  const char* data = bytes.data();
  std::size_t length = bytes.size();
  while (length > 0) {
    ssize_t n = ::write(g_tty_out, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      struct pollfd p = {g_tty_out, POLLOUT, 0};
      ::poll(&p, 1, 100);
      continue;
    }
    if (n <= 0) return false;
    data += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

std::string TerminalDevice::ReadRaw(int timeout_ms, const std::function<bool(std::string_view)>& complete) {
  std::string reply;
  struct timespec start;
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    struct timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const long elapsed = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
    if (elapsed >= timeout_ms) break;
    struct pollfd p = {g_tty_in, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(timeout_ms - elapsed));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (p.revents & POLLIN) == 0) break;
    char buffer[256];
    const ssize_t n = ::read(g_tty_in, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    reply.append(buffer, static_cast<std::size_t>(n));
    if (complete && complete(reply)) break;
  }
  return reply;
}

TerminalGeometry TerminalDevice::Geometry() {
  TerminalGeometry g;
  struct winsize size;
  if (::ioctl(g_tty_out, TIOCGWINSZ, &size) == 0) {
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
