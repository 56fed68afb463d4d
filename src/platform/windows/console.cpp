/*
 * Runs the program's text screen on a Windows console: Open switches to a screen buffer of its
 * own, Present draws into it and the destructor switches back. Console events come in through
 * ReadInput, and TakeRecords turns them into queued keys or a new measurement of the window;
 * ReadKey and PollKey take from that queue. The state remembers what the console shows, so that
 * Draw writes only the span of rows that differs. Ctrl+C and closing arrive on another thread,
 * which sets a flag and an event; ReadInput sees them and throws ConsoleEnded. One device may be
 * open at a time.
 */
#include "platform/windows/console.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <deque>
#include <exception>
#include <stdexcept>
#include <string>

#include "core/cp866.h"
#include "platform/graphics/presenter.h"
#include "platform/terminal/key_decoder.h"

namespace platform {

namespace {

// What the control handler tells the main loop: which event ended the
// program (0: none yet), signalled on g_end; g_given_back is signalled once
// the console is the user's again, which the handler of a console being
// closed waits for (the process ends as soon as that handler returns).
std::atomic<DWORD> g_end_kind{0};
// Both events are made by the first Open and reset by later ones. They are manual-reset: once
// g_end is signalled, every wait on it returns at once until the next Open.
HANDLE g_end = nullptr;
HANDLE g_given_back = nullptr;
// CTRL_C_EVENT is itself 0, so a value no control event has stands for none; Open stores it before
// the handler is installed.
constexpr DWORD kNoEnd = 0xFFFFFFFF;

// The process's exit code after Ctrl+C, as Windows gives a program that
// leaves it to the system.
constexpr unsigned kControlCExit = 0xC000013A;

// Runs on a thread the system starts for the event, beside the main loop, so it leaves the device
// alone and only notes the end for ReadInput. The kind is stored before the event is set, so a
// loop woken by g_end finds it there.
BOOL WINAPI OnControl(DWORD kind) {
  switch (kind) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      g_end_kind = kind;
      SetEvent(g_end);
      // TRUE ends the handling here; the system's default handler would end the process at once,
      // with the console still taken.
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      g_end_kind = kind;
      SetEvent(g_end);
      // The system allows a few seconds before it ends the process anyway.
      WaitForSingleObject(g_given_back, 4000);
      return TRUE;
    default: return FALSE;
  }
}

// The device that owns the console, for the exit and terminate handlers.
void (*g_give_back)() = nullptr;
// std::atexit cannot be undone, so a device opened a second time must not register the handler
// again.
bool g_atexit_registered = false;

// May run after the device is gone: its destructor sets the pointer to null, and this then does
// nothing.
void GiveBackAtExit() {
  if (g_give_back != nullptr) g_give_back();
}

// A key without a character: character 0 leaves the scan code to tell which key it was.
Key Extended(std::uint8_t scan_code) { return Key{0, scan_code}; }

}  // namespace

// Goes by the virtual key first, so the editing keys give one fixed Key whatever character or
// modifiers come with them. The rest is judged by its character; control_state is not looked at.
// F11, F12 and lone modifiers carry no character and give nothing.
std::optional<Key> KeyOfConsoleEvent(const ConsoleKeyEvent& event) {
  switch (event.virtual_key) {
    case VK_UP: return Extended(scan::kUp);
    case VK_DOWN: return Extended(scan::kDown);
    case VK_LEFT: return Extended(scan::kLeft);
    case VK_RIGHT: return Extended(scan::kRight);
    case VK_PRIOR: return Extended(scan::kPgUp);
    case VK_NEXT: return Extended(scan::kPgDn);
    case VK_HOME: return Extended(scan::kHome);
    case VK_END: return Extended(scan::kEnd);
    case VK_INSERT: return Extended(scan::kInsert);
    case VK_DELETE: return Extended(scan::kDelete);
    case VK_ESCAPE: return Key{kEsc, 0};
    case VK_RETURN: return Key{kEnter, 0};
    case VK_BACK: return Key{kBackspace, 0};
    case VK_TAB: return Key{9, 0};
    default: break;
  }
  // Relies on the scan codes of these function keys being consecutive: VK_F3 is VK_F1 + 2 and
  // gives scan::kF1 + 2.
  if (event.virtual_key >= VK_F1 && event.virtual_key <= VK_F10)
    return Extended(static_cast<std::uint8_t>(scan::kF1 + (event.virtual_key - VK_F1)));
  // A surrogate (a character beyond the BMP) has no CP866 code either.
  if (event.character == 0 || (event.character >= 0xD800 && event.character <= 0xDFFF)) return std::nullopt;
  return DecodeCharacter(static_cast<char32_t>(event.character));
}

// The mask keeps the low seven bits: attribute 0x9E, blinking yellow on blue, becomes 0x1E.
ConsoleCell ConsoleCellOf(const Cell& cell) {
  return ConsoleCell{static_cast<char16_t>(core::Cp866Glyph(cell.ch)), static_cast<std::uint16_t>(cell.attr & 0x7F)};
}

// Fills each row with as many whole words as fit. Every character of the message takes one UTF-16
// unit, so size() counts cells. There may be more rows than the window has; ShowTooSmall leaves
// those out.
std::vector<std::u16string> TooSmallRows(int columns, int rows) {
  const std::u16string size = [&] {
    const std::string digits = std::to_string(columns) + "x" + std::to_string(rows);
    std::u16string out;
    for (char c : digits) out.push_back(c == 'x' ? u'\u00D7' : static_cast<char16_t>(c));
    return out;
  }();
  const std::u16string words = u"Окно терминала слишком мало: нужно 80\u00D725, сейчас " + size + u". Увеличьте окно.";
  const std::size_t width = static_cast<std::size_t>(columns > 0 ? columns : 1);
  std::vector<std::u16string> out;
  std::u16string line;
  std::size_t start = 0;
  while (start < words.size()) {
    std::size_t end = words.find(u' ', start);
    // The last word has no space after it; start then becomes size() + 1, which ends the loop.
    if (end == std::u16string::npos) end = words.size();
    std::u16string word = words.substr(start, end - start);
    start = end + 1;
    // At width 5 the nine letters of "терминала" first push out the line begun, then give a row of
    // five; the remaining four start the next line.
    while (word.size() > width) {  // a word longer than the line
      if (!line.empty()) out.push_back(std::move(line));
      out.push_back(word.substr(0, width));
      word = word.substr(width);
      line.clear();
    }
    // The 1 is the space between: at width 10 a line of 4 and a word of 6 need 11, so the word
    // starts a new row.
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      out.push_back(std::move(line));
      line.clear();
    }
    if (!line.empty()) line += u' ';
    line += word;
  }
  if (!line.empty()) out.push_back(std::move(line));
  return out;
}

// cells is sized from the members, not the parameters: columns and rows are declared before it and
// already hold their corrected values. A grid asked for as 0 by 5 gets 5 cells.
TerminalText::TerminalText(int columns_, int rows_)
    : columns(columns_ > 0 ? columns_ : 1),
      rows(rows_ > 0 ? rows_ : 1),
      cells(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows)) {}

// Position and colours last from one call to the next, but a half-read sequence does not: one cut
// off at the end of bytes is dropped, so each call must bring its sequences whole.
void TerminalText::Write(std::string_view bytes) {
  // The text screen's colour order (blue, green, red) from the terminal's
  // (red, green, blue), and back: the same exchange of bits 0 and 2.
  auto swap = [](int c) { return ((c & 1) << 2) | (c & 2) | ((c & 4) >> 2); };
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (bytes[i] == '\033') {
      // An ESC without [ is skipped alone, and the byte after it is read as ordinary text.
      if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
        ++i;
        continue;
      }
      std::size_t j = i + 2;
      // Starts with one 0, so numbers[0] exists even without parameters: ESC [ m resets the
      // colours and ESC [ H goes to the top-left cell.
      std::vector<int> numbers(1, 0);
      while (j < bytes.size() && ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';' || bytes[j] == '?')) {
        // The limit keeps a long number from overflowing: 9999 still takes a digit, 99999 takes no
        // more. A ? is passed over.
        if (bytes[j] == ';')
          numbers.push_back(0);
        else if (bytes[j] != '?' && numbers.back() < 10000)
          numbers.back() = numbers.back() * 10 + (bytes[j] - '0');
        ++j;
      }
      if (j >= bytes.size()) break;  // cut short
      const char final_byte = bytes[j];
      i = j + 1;
      if (final_byte == 'H') {
        // Sequences count from 1, cells from 0: ESC [ 5 ; 10 H gives row 4, column 9. A missing or
        // zero number counts as 1. A position outside the grid is kept here and tested when a
        // glyph is written.
        row = (numbers[0] > 0 ? numbers[0] : 1) - 1;
        column = (numbers.size() > 1 && numbers[1] > 0 ? numbers[1] : 1) - 1;
      } else if (final_byte == 'J' && numbers[0] == 2) {
        // Clears in the current colours and leaves the cursor where it is.
        for (ConsoleCell& cell : cells) cell = ConsoleCell{u' ', attributes};
      } else if (final_byte == 'm') {
        // The codes act in order, each on the result of the one before: 0;93;44 gives 0x07, then
        // 0x0E, then 0x1E. A code outside these ranges changes nothing.
        for (const int n : numbers) {
          if (n == 0) attributes = 0x07;
          // Red is 1 to the terminal and 4 here: 31 on 0x07 gives 0x04. The background's four bits
          // stay, while the bright bit goes with the old colour.
          if (n >= 30 && n <= 37) attributes = static_cast<std::uint16_t>((attributes & 0xF0) | swap(n - 30));
          if (n >= 90 && n <= 97) attributes = static_cast<std::uint16_t>((attributes & 0xF0) | swap(n - 90) | 8);
          if (n >= 40 && n <= 47) attributes = static_cast<std::uint16_t>((attributes & 0x0F) | swap(n - 40) << 4);
          if (n >= 100 && n <= 107)
            attributes = static_cast<std::uint16_t>((attributes & 0x0F) | (swap(n - 100) | 8) << 4);
        }
      }
      continue;
    }
    // The loop depends on DecodeUtf8 moving i forward. 0xFFFFFFFF is taken as no character: no
    // cell is written and the column stays.
    const char32_t ch = core::detail::DecodeUtf8(bytes.data(), bytes.size(), i);
    if (ch == 0xFFFFFFFF) continue;
    // Glyphs outside the grid are dropped and nothing wraps, but the column still counts them. A
    // character beyond 0xFFFF would need two UTF-16 units and a cell holds one, so it becomes a
    // question mark.
    if (row >= 0 && row < rows && column >= 0 && column < columns)
      cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(column)] =
          ConsoleCell{ch > 0xFFFF ? u'?' : static_cast<char16_t>(ch), attributes};
    ++column;
  }
}

namespace {

// The pointer's declared type decides the cast, and nothing checks that name and type belong
// together, so each pointer must be given its own function's name. False, with a null pointer,
// when the library lacks it.
template <typename Function>
bool Load(HMODULE library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
  return function != nullptr;
}

}  // namespace

// Makes the console's font in a memory device context and asks GDI which glyphs it has. Every
// failure on the way gives false, and WriteRaw then refuses pictures.
bool ConsoleFontHasBraille(void* screen_buffer) {
  CONSOLE_FONT_INFOEX font{};
  font.cbSize = sizeof font;
  if (!GetCurrentConsoleFontEx(static_cast<HANDLE>(screen_buffer), FALSE, &font) || font.FaceName[0] == L'\0')
    return false;
  // The font's glyphs from GDI, loaded only here: batch mode starts without it.
  const HMODULE gdi = LoadLibraryW(L"gdi32.dll");
  decltype(&::CreateCompatibleDC) create_dc = nullptr;
  decltype(&::CreateFontW) create_font = nullptr;
  decltype(&::SelectObject) select_object = nullptr;
  decltype(&::GetTextFaceW) get_text_face = nullptr;
  decltype(&::GetGlyphIndicesW) get_glyph_indices = nullptr;
  decltype(&::DeleteObject) delete_object = nullptr;
  decltype(&::DeleteDC) delete_dc = nullptr;
  if (gdi == nullptr || !Load(gdi, "CreateCompatibleDC", create_dc) || !Load(gdi, "CreateFontW", create_font) ||
      !Load(gdi, "SelectObject", select_object) || !Load(gdi, "GetTextFaceW", get_text_face) ||
      !Load(gdi, "GetGlyphIndicesW", get_glyph_indices) || !Load(gdi, "DeleteObject", delete_object) ||
      !Load(gdi, "DeleteDC", delete_dc))
    return false;
  const HDC dc = create_dc(nullptr);
  if (dc == nullptr) return false;
  const HFONT face = create_font(-16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                 CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, font.FaceName);
  bool has = false;
  if (face != nullptr) {
    const HGDIOBJ before = select_object(dc, face);
    // The font asked for, not one the system put in its place.
    wchar_t chosen[LF_FACESIZE] = {};
    get_text_face(dc, LF_FACESIZE, chosen);
    // The blank pattern, the full left column, the full right column and all eight dots, as
    // samples of the braille block.
    WCHAR probe[] = {0x2800, 0x2847, 0x28B8, 0x28FF};
    WORD glyphs[4] = {};
    has = _wcsicmp(chosen, font.FaceName) == 0 &&
          get_glyph_indices(dc, probe, 4, glyphs, GGI_MARK_NONEXISTING_GLYPHS) == 4;
    // A glyph the font lacks is marked 0xFFFF; one missing of the four is enough for false.
    for (const WORD glyph : glyphs) has = has && glyph != 0xFFFF;
    // A font still selected into a device context must not be deleted, so the old one goes back
    // first.
    select_object(dc, before);
    delete_object(face);
  }
  delete_dc(dc);
  return has;
}

// While suspended is set, picture holds a grid: SuspendDrawing sets both and ResumeDrawing clears
// both, which WriteRaw depends on. GiveBack closes screen; input and output are the process's
// standard handles and stay open.
struct WindowsConsoleDevice::State {
  HANDLE input = INVALID_HANDLE_VALUE;
  HANDLE output = INVALID_HANDLE_VALUE;  // the user's screen buffer, given back at the end
  HANDLE screen = INVALID_HANDLE_VALUE;  // the program's own
  DWORD input_mode = 0, output_mode = 0;
  // Set once the console is switched over. GiveBack clears it, so that its several callers restore
  // the console only once.
  bool taken = false;
  std::terminate_handler old_terminate = nullptr;

  // The screen last given to Present, kept to be drawn again after a resize or a picture.
  ScreenBuffer last{};
  bool have_last = false;
  std::vector<CHAR_INFO> shown;  // what the console has now; empty: unknown
  int columns = 0, rows = 0;     // the console window's size
  // While set, the message stands in place of the screen, pictures are refused and newly read keys
  // are thrown away.
  bool too_small = false;
  std::deque<Key> keys;                 // keys read from the console, not yet taken
  bool braille = false;                 // the console's font has braille
  bool suspended = false;               // a picture is on the console: the screen is only remembered
  std::optional<TerminalText> picture;  // what the picture's bytes made of the console

  void TakeSize();
  void Draw(const ScreenBuffer& screen);
  void DrawPicture();
  void ShowTooSmall();
  void Clear();
  // Reads what the console has for the program within timeout_ms (INFINITE:
  // until a key comes); throws ConsoleEnded once the user ended the program.
  void ReadInput(DWORD timeout_ms);
  void TakeRecords(const INPUT_RECORD* records, DWORD count);
  void GiveBack();
};

// Measures the window and repaints what belongs on it: the message, the picture or the last
// screen. Open calls it, and TakeRecords after a resize. When the size cannot be read, everything
// stays as it was.
void WindowsConsoleDevice::State::TakeSize() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(screen, &info)) return;
  // The window's edges are inclusive: 0 to 79 is 80 columns.
  columns = info.srWindow.Right - info.srWindow.Left + 1;
  rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  // No scrolling back in the program's buffer: as large as the window.
  if (info.dwSize.X != columns || info.dwSize.Y != rows) {
    SetConsoleScreenBufferSize(screen, COORD{static_cast<SHORT>(columns), static_cast<SHORT>(rows)});
    SMALL_RECT whole{0, 0, static_cast<SHORT>(columns - 1), static_cast<SHORT>(rows - 1)};
    SetConsoleWindowInfo(screen, TRUE, &whole);
  }
  too_small = columns < kScreenColumns || rows < kScreenRows;
  // A resize can cut or shift the old content, so all of it is blanked. This also empties shown,
  // and Draw then writes every row.
  Clear();
  if (too_small)
    ShowTooSmall();
  else if (suspended && picture)
    DrawPicture();
  else if (have_last && !suspended)
    Draw(last);
}

// Writes the whole grid each time. It covers the text screen's cells, so shown is emptied and the
// next Draw does not compare with them.
void WindowsConsoleDevice::State::DrawPicture() {
  std::vector<CHAR_INFO> cells(picture->cells.size());
  for (std::size_t k = 0; k < cells.size(); ++k) {
    cells[k].Char.UnicodeChar = static_cast<WCHAR>(picture->cells[k].glyph);
    cells[k].Attributes = picture->cells[k].attributes;
  }
  SMALL_RECT region{0, 0, static_cast<SHORT>(picture->columns - 1), static_cast<SHORT>(picture->rows - 1)};
  WriteConsoleOutputW(screen, cells.data(),
                      COORD{static_cast<SHORT>(picture->columns), static_cast<SHORT>(picture->rows)}, COORD{0, 0},
                      &region);
  shown.clear();
}

void WindowsConsoleDevice::State::Clear() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(screen, &info)) return;
  const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
  DWORD written = 0;
  FillConsoleOutputCharacterW(screen, L' ', cells, COORD{0, 0}, &written);
  FillConsoleOutputAttribute(screen, 0x07, cells, COORD{0, 0}, &written);
  shown.clear();
}

// Writes only its words and expects a blank console around them; both callers run Clear before it.
void WindowsConsoleDevice::State::ShowTooSmall() {
  CONSOLE_CURSOR_INFO cursor{25, FALSE};
  SetConsoleCursorInfo(screen, &cursor);
  const auto lines = TooSmallRows(columns, rows);
  for (std::size_t row = 0; row < lines.size() && static_cast<int>(row) < rows; ++row) {
    DWORD written = 0;
    WriteConsoleOutputCharacterW(screen, reinterpret_cast<const wchar_t*>(lines[row].data()),
                                 static_cast<DWORD>(lines[row].size()), COORD{0, static_cast<SHORT>(row)}, &written);
  }
}

// Converts the whole screen, compares it with shown row by row and writes one block of rows. The
// window must be at least as large as the screen, so the callers test too_small first.
void WindowsConsoleDevice::State::Draw(const ScreenBuffer& buffer) {
  std::vector<CHAR_INFO> cells(kScreenColumns * kScreenRows);
  for (int row = 1; row <= kScreenRows; ++row)
    for (int column = 1; column <= kScreenColumns; ++column) {
      const ConsoleCell cell = ConsoleCellOf(buffer.At(column, row));
      CHAR_INFO& out = cells[(row - 1) * kScreenColumns + (column - 1)];
      out.Char.UnicodeChar = static_cast<WCHAR>(cell.glyph);
      out.Attributes = cell.attributes;
    }
  // Only the rows from the first changed one to the last.
  int first = 0, last_row = kScreenRows - 1;
  // After Clear or DrawPicture shown is empty, the sizes differ and all rows go out. If rows 3 and
  // 7 differ, rows 3 to 7 are written; if none does, first ends past last_row and nothing is
  // written.
  if (shown.size() == cells.size()) {
    auto same_row = [&](int row) {
      for (int column = 0; column < kScreenColumns; ++column) {
        const CHAR_INFO &a = cells[row * kScreenColumns + column], &b = shown[row * kScreenColumns + column];
        if (a.Char.UnicodeChar != b.Char.UnicodeChar || a.Attributes != b.Attributes) return false;
      }
      return true;
    };
    while (first < kScreenRows && same_row(first)) ++first;
    while (last_row >= first && same_row(last_row)) --last_row;
  }
  // The cursor hidden while the cells change, so that it is not seen running.
  CONSOLE_CURSOR_INFO hidden{25, FALSE};
  SetConsoleCursorInfo(screen, &hidden);
  if (first <= last_row) {
    SMALL_RECT region{0, static_cast<SHORT>(first), kScreenColumns - 1, static_cast<SHORT>(last_row)};
    WriteConsoleOutputW(screen, cells.data(), COORD{kScreenColumns, kScreenRows}, COORD{0, static_cast<SHORT>(first)},
                        &region);
  }
  shown = std::move(cells);
  if (buffer.cursor_visible) {
    // Cursor and window corner both count from 1, hence the - 1: x1 = 5 and cursor_x = 3 give
    // column 7, which is 6 to the console. The clamp keeps the cursor on the screen.
    int column = buffer.window.x1 + buffer.cursor_x - 1;
    int row = buffer.window.y1 + buffer.cursor_y - 1;
    column = column < 1 ? 1 : column > kScreenColumns ? kScreenColumns : column;
    row = row < 1 ? 1 : row > kScreenRows ? kScreenRows : row;
    SetConsoleCursorPosition(screen, COORD{static_cast<SHORT>(column - 1), static_cast<SHORT>(row - 1)});
    CONSOLE_CURSOR_INFO underline{25, TRUE};  // the PC's underline cursor
    SetConsoleCursorInfo(screen, &underline);
  }
}

// Sorts one batch of events: key presses go to the queue, releases and other kinds are passed
// over.
void WindowsConsoleDevice::State::TakeRecords(const INPUT_RECORD* records, DWORD count) {
  bool resized = false;
  for (DWORD i = 0; i < count; ++i) {
    const INPUT_RECORD& r = records[i];
    if (r.EventType == WINDOW_BUFFER_SIZE_EVENT) {
      // Only noted here, so that several size events in one batch lead to a single repaint.
      resized = true;
    } else if (r.EventType == KEY_EVENT && r.Event.KeyEvent.bKeyDown) {
      const KEY_EVENT_RECORD& k = r.Event.KeyEvent;
      const auto key = KeyOfConsoleEvent(ConsoleKeyEvent{k.wVirtualKeyCode, static_cast<char16_t>(k.uChar.UnicodeChar),
                                                         static_cast<std::uint32_t>(k.dwControlKeyState)});
      if (!key) continue;
      // A held key can come as one record with a count; a count of 0 is taken as 1.
      for (WORD n = 0; n < (k.wRepeatCount > 0 ? k.wRepeatCount : 1); ++n) keys.push_back(*key);
    }
  }
  if (resized) {
    TakeSize();
    // Keys typed at a console too small to show the screen were typed blind.
    if (too_small) keys.clear();
  } else if (too_small) {
    keys.clear();
  }
}

// Waits for the end of the program and for input together. It may return without a key, on a
// timeout or when the events held none, so callers look at the queue afterwards.
void WindowsConsoleDevice::State::ReadInput(DWORD timeout_ms) {
  const HANDLE waits[2] = {g_end, input};
  const DWORD woke = WaitForMultipleObjects(2, waits, FALSE, timeout_ms);
  // With both signalled the wait reports the lower index, so an end goes before typed keys.
  // Testing the kind as well catches an end noted just before its event is set. Every way of
  // ending gives the same exit code.
  if (woke == WAIT_OBJECT_0 || g_end_kind != kNoEnd) throw ConsoleEnded{kControlCExit};
  if (woke != WAIT_OBJECT_0 + 1) {
    if (woke == WAIT_TIMEOUT) return;
    throw std::runtime_error("the console has gone away");
  }
  INPUT_RECORD records[128];
  DWORD count = 0;
  // Takes up to 128 events; the others stay in the console's queue and wake the next wait.
  if (!ReadConsoleInputW(input, records, 128, &count)) throw std::runtime_error("the console has gone away");
  TakeRecords(records, count);
}

// Called by the destructor, at exit and on terminate; whichever comes first does the work. The
// user's buffer becomes the active one before the program's own is closed.
void WindowsConsoleDevice::State::GiveBack() {
  if (!taken) return;
  taken = false;
  SetConsoleActiveScreenBuffer(output);
  SetConsoleMode(input, input_mode);
  if (screen != INVALID_HANDLE_VALUE) CloseHandle(screen);
  screen = INVALID_HANDLE_VALUE;
}

// ---------------------------------------------------------------------------

WindowsConsoleDevice::WindowsConsoleDevice() : state_(std::make_unique<State>()) {}

std::unique_ptr<WindowsConsoleDevice> WindowsConsoleDevice::Open() {
  // A set g_give_back is also the sign that a device is open. The checks down to the new buffer
  // change nothing the user sees, so a failure among them leaves the console as it was.
  if (g_give_back != nullptr) throw std::runtime_error("the console is already in use");
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE), output = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD input_mode = 0, output_mode = 0;
  if (!GetConsoleMode(input, &input_mode) || !GetConsoleMode(output, &output_mode))
    throw std::runtime_error("TAVIK needs a console: standard input and output must be a console window");
  const HANDLE screen = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                  nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (screen == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot make a screen buffer on the console");

  std::unique_ptr<WindowsConsoleDevice> device(new WindowsConsoleDevice());
  State& s = *device->state_;
  s.input = input;
  s.output = output;
  s.screen = screen;
  s.input_mode = input_mode;
  s.output_mode = output_mode;
  if (g_end == nullptr) g_end = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (g_given_back == nullptr) g_given_back = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // Reset before the handler is installed: an end left over from an earlier device would stop this
  // one's first read.
  g_end_kind = kNoEnd;
  ResetEvent(g_end);
  ResetEvent(g_given_back);

  // Keys one by one, no echo; Ctrl+C to the control handler; a resize as an
  // event; the mouse and terminal sequences off.
  DWORD mode = input_mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_MOUSE_INPUT |
                                                ENABLE_VIRTUAL_TERMINAL_INPUT);
  mode |= ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT;
  SetConsoleMode(input, mode);
  SetConsoleMode(screen, ENABLE_PROCESSED_OUTPUT);  // no wrapping at the last column
  SetConsoleActiveScreenBuffer(screen);
  s.taken = true;
  SetConsoleCtrlHandler(OnControl, TRUE);

  // g_give_back is a plain function pointer, so its lambda can capture nothing; the static
  // variable carries the state to it.
  static State* open = nullptr;
  open = &s;
  g_give_back = [] { open->GiveBack(); };
  // std::abort runs no atexit handlers, so the console is given back before it.
  s.old_terminate = std::set_terminate([] {
    GiveBackAtExit();
    std::abort();
  });
  if (!g_atexit_registered) {
    g_atexit_registered = true;
    std::atexit(GiveBackAtExit);
  }
  s.braille = ConsoleFontHasBraille(screen);
  s.TakeSize();
  SetRawTerminal(device.get());
  return device;
}

// The order matters: the console is restored first and g_given_back is signalled last, because a
// handler waiting on it for a closed console then returns and the process may end at any moment.
WindowsConsoleDevice::~WindowsConsoleDevice() {
  if (!state_) return;
  if (CurrentRawTerminal() == this) SetRawTerminal(nullptr);
  state_->GiveBack();
  std::set_terminate(state_->old_terminate);
  g_give_back = nullptr;
  SetConsoleCtrlHandler(OnControl, FALSE);
  SetEvent(g_given_back);
}

// Keeps the screen even when it cannot be drawn now; TakeSize or ResumeDrawing draws it later.
void WindowsConsoleDevice::Present(const ScreenBuffer& screen) {
  State& s = *state_;
  s.last = screen;
  s.have_last = true;
  if (!s.too_small && !s.suspended) s.Draw(screen);
}

// Loops because a wake-up need not bring a key: it may be a release, a resize or a key dropped at
// a window too small.
Key WindowsConsoleDevice::ReadKey() {
  State& s = *state_;
  while (s.keys.empty()) s.ReadInput(INFINITE);
  const Key key = s.keys.front();
  s.keys.pop_front();
  return key;
}

// A wait of 0 ms picks up only what is already there; it can still throw ConsoleEnded.
std::optional<Key> WindowsConsoleDevice::PollKey() {
  State& s = *state_;
  if (s.keys.empty()) s.ReadInput(0);
  if (s.keys.empty()) return std::nullopt;
  const Key key = s.keys.front();
  s.keys.pop_front();
  return key;
}

// Peeks, so the events stay for ReadInput to take. Releases, lone modifiers and resizes do not
// count, and no more than the first 128 events are looked at.
bool WindowsConsoleDevice::InputWaiting() {
  State& s = *state_;
  if (!s.keys.empty()) return true;
  INPUT_RECORD records[128];
  DWORD count = 0;
  if (!PeekConsoleInputW(s.input, records, 128, &count)) return false;
  for (DWORD i = 0; i < count; ++i) {
    const INPUT_RECORD& r = records[i];
    if (r.EventType != KEY_EVENT || !r.Event.KeyEvent.bKeyDown) continue;
    const KEY_EVENT_RECORD& k = r.Event.KeyEvent;
    if (KeyOfConsoleEvent(ConsoleKeyEvent{k.wVirtualKeyCode, static_cast<char16_t>(k.uChar.UnicodeChar),
                                          static_cast<std::uint32_t>(k.dwControlKeyState)}))
      return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// The text rendering of the plot.

void WindowsConsoleDevice::SuspendDrawing() {
  State& s = *state_;
  s.suspended = true;
  // Each suspension starts from a blank grid of the text screen's size, whatever the window's
  // size.
  s.picture.emplace(kScreenColumns, kScreenRows);
  CONSOLE_CURSOR_INFO hidden{25, FALSE};
  SetConsoleCursorInfo(s.screen, &hidden);
}

// Drops the picture and draws the newest screen, even one given to Present meanwhile. Does nothing
// when drawing was not suspended.
void WindowsConsoleDevice::ResumeDrawing() {
  State& s = *state_;
  if (!s.suspended) return;
  s.suspended = false;
  s.picture.reset();
  s.Clear();
  if (s.too_small)
    s.ShowTooSmall();
  else if (s.have_last)
    s.Draw(s.last);
}

bool WindowsConsoleDevice::WriteRaw(std::string_view bytes) {
  State& s = *state_;
  // Braille the font lacks would be a screen of empty boxes: the blocks of
  // the text screen instead.
  if (!s.braille || !s.suspended || s.too_small) return false;
  // The bytes add to the grid, so a picture may come in several calls; the whole grid is drawn
  // after each.
  s.picture->Write(bytes);
  s.DrawPicture();
  return true;
}

std::string WindowsConsoleDevice::ReadRaw(int, const std::function<bool(std::string_view)>&) {
  return {};  // a console answers no terminal queries
}

// The window size in cells from the last TakeSize; the other two fields are given as 0.
TerminalGeometry WindowsConsoleDevice::Geometry() {
  const State& s = *state_;
  return TerminalGeometry{s.columns, s.rows, 0, 0};
}

}  // namespace platform
