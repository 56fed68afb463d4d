// The console device of a real terminal: ncursesw for the terminal's
// description, our own output for the screen.
//
// The screen buffer is drawn cell by cell as CP866 glyphs; only cells that
// changed since the last Present (cell_diff.h) are sent, in the fewest bytes
// (terminal_output.h, through terminal_curses.h).  Keys are read as bytes
// and decoded into the character codes and scan codes of a PC keyboard
// (key_decoder.h), with the sequences the terminal's description names.  Whatever way the process ends
// (normal exit, a terminating signal, a crash, an uncaught exception) the
// terminal is given back in the state it was found in (terminal_signals.h).
#include "platform/terminal/device.h"

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>

#include "core/cp866.h"
#include "platform/graphics/presenter.h"
#include "platform/terminal/curses.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/signals.h"

namespace platform {

namespace {

struct termios g_saved_termios;  // the line settings found at the start

// The one device that owns the terminal, and how to give the terminal back
// from an exit handler (set by Open, which can see the device's state).
void* g_open = nullptr;
void (*g_restore_open)() = nullptr;
bool g_atexit_registered = false;

void RestoreAtExit() {
  if (g_open != nullptr && g_restore_open != nullptr) g_restore_open();
}

}  // namespace

struct TerminalDevice::State {
  CursesScreen curses;
  ScreenBuffer last{};
  bool have_last = false;
  bool suspended = false;  // a picture is on the terminal: the screen is only remembered
  int failed_reads = 0;    // blocking reads in a row that gave nothing
  std::terminate_handler old_terminate = nullptr;

  std::optional<KeyDecoder> decoder;
  ByteGetter get_byte;
  unsigned char input[256];
  std::size_t input_start = 0, input_end = 0;

  int ReadByte(int timeout_ms);
  KeyDecoder::Got Next(int timeout_ms, Key& key);
  void WaitAfterError();
  void OnResize();
  void Stop();
  void Restore();
};

// The next byte from the terminal.  A resize (or a continue after Ctrl-Z)
// ends the wait as a signal does (errno EINTR), so that it is dealt with at
// once.
int TerminalDevice::State::ReadByte(int timeout_ms) {
  for (;;) {
    if (input_start < input_end) return input[input_start++];
    const int resize = EventDescriptor();
    struct pollfd p[2] = {{curses.InputDescriptor(), POLLIN, 0}, {resize, POLLIN, 0}};
    const int ready = ::poll(p, resize >= 0 ? 2 : 1, timeout_ms);
    if (ready == 0) return kNoByte;
    if (ready < 0) return kNoByte;  // errno tells
    if (resize >= 0 && (p[1].revents & POLLIN)) {
      errno = EINTR;
      return kNoByte;
    }
    const ssize_t n = ::read(curses.InputDescriptor(), input, sizeof input);
    if (n < 0 && errno == EAGAIN) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;  // end of input: the terminal is gone
      return kNoByte;
    }
    input_start = 0;
    input_end = static_cast<std::size_t>(n);
  }
}

KeyDecoder::Got TerminalDevice::State::Next(int timeout_ms, Key& key) {
  const int events = TakeTerminalEvents();
  if (events & kStopAsked) {
    Stop();  // drawn again in full when continued, at whatever size the terminal has then
    return KeyDecoder::Got::kIgnored;
  }
  if (events & kProgramContinued) {
    SignalsHeldWhileWriting hold;
    curses.Continued(suspended || !have_last ? nullptr : &last);
  }
  if (events & kTerminalResized) {
    OnResize();
    return KeyDecoder::Got::kIgnored;
  }
  if (curses.NeedsBeforeRead()) {
    SignalsHeldWhileWriting hold;
    curses.BeforeRead();
  }
  errno = 0;
  return decoder->Next(get_byte, timeout_ms, key);
}

// A blocking read gave nothing: a signal, or the terminal is gone (hung up
// with SIGHUP ignored, or closed).  Never spin on a dead terminal.
void TerminalDevice::State::WaitAfterError() {
  if (errno == EINTR) {
    failed_reads = 0;
    return;
  }
  struct pollfd p = {curses.InputDescriptor(), POLLIN, 0};
  const bool hung_up = ::poll(&p, 1, 0) >= 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
  if (hung_up || ++failed_reads > 300) throw std::runtime_error("the terminal has gone away");
  ::usleep(10000);
}

void TerminalDevice::State::OnResize() {
  SignalsHeldWhileWriting hold;
  curses.TakeNewSize();
  SetRestoreBytes(curses.RestoreBytes());
  curses.Resized(suspended, have_last ? &last : nullptr);
}

// Ctrl-Z: the terminal is given back as at the end, the program stops, and
// once continued it takes the terminal again and draws everything anew.
void TerminalDevice::State::Stop() {
  if (!TerminalTaken()) return;
  {
    SignalsHeldWhileWriting hold;
    curses.Leave();
    SetTerminalTaken(false);
    ::tcsetattr(curses.InputDescriptor(), TCSANOW, &g_saved_termios);
  }
  StopAsAsked();
  SignalsHeldWhileWriting hold;
  curses.Return();
  SetTerminalTaken(true);
  curses.TakeNewSize();
  SetRestoreBytes(curses.RestoreBytes());
  curses.Resized(suspended, have_last ? &last : nullptr);
}

void TerminalDevice::State::Restore() {
  if (!TerminalTaken()) return;
  SignalsHeldWhileWriting hold;
  curses.End();
  SetTerminalTaken(false);
  ::tcsetattr(curses.InputDescriptor(), TCSANOW, &g_saved_termios);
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
  if (term == nullptr || *term == '\0') throw std::runtime_error("the terminal type is not set (TERM is empty)");

  if (::tcgetattr(STDIN_FILENO, &g_saved_termios) != 0) throw std::runtime_error("cannot read the terminal settings");

  std::unique_ptr<TerminalDevice> device(new TerminalDevice());
  State& s = *device->state_;
  SetTerminalToRestore(STDIN_FILENO, STDOUT_FILENO, g_saved_termios);
  RememberOuterSignalHandlers();                                       // before curses puts its own in
  InstallJobControlHandlers();                                         // so that curses puts in none for them
  s.curses.Start(term, STDIN_FILENO, STDOUT_FILENO, g_saved_termios);  // throws when unusable
  SetTerminalTaken(true);
  g_open = &s;
  g_restore_open = [] { static_cast<State*>(g_open)->Restore(); };

  std::vector<KeySequence> keys = s.curses.KeySequences();
  AddMissingSequences(keys, CommonKeySequences());
  s.decoder.emplace(std::move(keys), s.curses.EscapeDelay());
  s.get_byte = [&s](int timeout_ms) { return s.ReadByte(timeout_ms); };

  {
    SignalsHeldWhileWriting hold;
    s.curses.StartDrawing();
  }
  SetRestoreBytes(s.curses.RestoreBytes());
  InstallTerminalSignalHandlers();
  s.old_terminate = std::set_terminate([] {
    RestoreAtExit();
    std::abort();
  });
  if (!g_atexit_registered) {
    g_atexit_registered = true;
    std::atexit(RestoreAtExit);
  }
  {
    SignalsHeldWhileWriting hold;
    s.curses.FirstScreen();
  }
  SetRawTerminal(device.get());
  return device;
}

TerminalDevice::~TerminalDevice() {
  if (!state_) return;
  if (CurrentRawTerminal() == this) SetRawTerminal(nullptr);
  state_->Restore();
  RemoveTerminalSignalHandlers();
  std::set_terminate(state_->old_terminate);
  state_->curses.Delete();
  if (g_open == state_.get()) g_open = nullptr, g_restore_open = nullptr;
}

void TerminalDevice::Present(const ScreenBuffer& screen) {
  State& s = *state_;
  s.last = screen;
  s.have_last = true;
  if (s.curses.TooSmall() || s.suspended) return;  // the message (or the picture) stays
  SignalsHeldWhileWriting hold;
  s.curses.Draw(screen);
}

Key TerminalDevice::ReadKey() {
  State& s = *state_;
  Key key;
  for (;;) {
    switch (s.Next(-1, key)) {
      case KeyDecoder::Got::kKey:
        s.failed_reads = 0;
        if (!s.curses.TooSmall()) return key;  // keys typed blind are dropped
        break;
      case KeyDecoder::Got::kNothing: s.WaitAfterError(); break;
      case KeyDecoder::Got::kIgnored: break;
    }
  }
}

std::optional<Key> TerminalDevice::PollKey() {
  State& s = *state_;
  Key key;
  for (;;) {
    switch (s.Next(0, key)) {
      case KeyDecoder::Got::kKey:
        if (!s.curses.TooSmall()) return key;
        break;
      case KeyDecoder::Got::kNothing:
        if (errno == EINTR && EventDescriptor() >= 0) break;  // a resize: dealt with, then look again
        return std::nullopt;
      case KeyDecoder::Got::kIgnored: break;
    }
  }
}

bool TerminalDevice::InputWaiting() {
  State& s = *state_;
  if (s.input_start < s.input_end || s.decoder->HasPending()) return true;
  struct pollfd p = {s.curses.InputDescriptor(), POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}

// ---------------------------------------------------------------------------
// Raw access for the graphics presenters.

void TerminalDevice::SuspendDrawing() {
  State& s = *state_;
  s.suspended = true;
  SignalsHeldWhileWriting hold;
  s.curses.SetCursor(0);
}

void TerminalDevice::ResumeDrawing() {
  State& s = *state_;
  if (!s.suspended) return;
  s.suspended = false;
  SignalsHeldWhileWriting hold;
  s.curses.Redraw(s.have_last ? &s.last : nullptr);
}

bool TerminalDevice::WriteRaw(std::string_view bytes) {
  SignalsHeldWhileWriting hold;
  state_->curses.BeforeRawWrite();
  return state_->curses.WriteRaw(bytes);
}

std::string TerminalDevice::ReadRaw(int timeout_ms, const std::function<bool(std::string_view)>& complete) {
  return state_->curses.ReadRaw(timeout_ms, complete);
}

TerminalGeometry TerminalDevice::Geometry() { return state_->curses.Geometry(); }

}  // namespace platform
