// Giving the terminal back whatever ends the program: the handlers of the
// terminating and fatal signals, and the resize signal as a descriptor to
// wait on.  Everything a handler touches is plain static data set up
// beforehand (the bytes that put the terminal back, the line settings found
// at the start), so that a handler only writes and sets the line settings.
#pragma once

#include <termios.h>

#include <string_view>

namespace platform {

// Remembers the handlers in place now, before the terminal library puts its
// own in: after giving the terminal back, a handler chains to these (a
// function is called; then the signal's own default action follows).  A
// fatal signal (SIGSEGV ...) chains only when it is a real fault, not when
// it was sent.
void RememberOuterSignalHandlers();

// The terminal to give back: descriptors and the line settings to restore.
void SetTerminalToRestore(int in_fd, int out_fd, const struct termios& settings);
// The bytes that put the terminal back; may be changed at any time (a
// resize), also while handlers are in place.  At most 1024 bytes are kept.
void SetRestoreBytes(std::string_view bytes);
// Whether the terminal is the program's, to be given back on a signal.
void SetTerminalTaken(bool taken);
bool TerminalTaken();

// The job-control signals (a resize, Ctrl-Z, a continue) as bytes on the
// event descriptor and nothing else: a stop, a resize and what follows a
// continue are done by the program between its own steps, never from a
// handler while it is inside curses.  Put in before curses starts, so that
// curses finds a handler there and leaves Ctrl-Z alone (a Ctrl-Z ignored at
// the start stays ignored).
void InstallJobControlHandlers();
// Puts the handlers of the terminating and fatal signals in (terminating
// signals ignored at the start stay ignored) with an alternate signal stack,
// so that a stack overflow still gives the terminal back.  Remove puts every
// handler found back, the job-control ones too.
void InstallTerminalSignalHandlers();
void RemoveTerminalSignalHandlers();

// Readable when the terminal was resized, Ctrl-Z was pressed, or the program
// continued after a stop, since the last TakeTerminalEvents; -1 without
// handlers.
int EventDescriptor();
inline constexpr int kTerminalResized = 1, kProgramContinued = 2, kStopAsked = 4;
// What happened since the last call (kTerminalResized | kProgramContinued |
// kStopAsked).
int TakeTerminalEvents();
// Stops the program as Ctrl-Z does and returns once it is continued (at
// once where the shell has no job control).  The terminal is to be given
// back before and taken again after.
void StopAsAsked();

// While one lives, the terminating signals wait: the restore bytes never land
// inside an escape sequence of a frame being written.  Nests.
class SignalsHeldWhileWriting {
 public:
  SignalsHeldWhileWriting();
  ~SignalsHeldWhileWriting();
  SignalsHeldWhileWriting(const SignalsHeldWhileWriting&) = delete;
  SignalsHeldWhileWriting& operator=(const SignalsHeldWhileWriting&) = delete;

 private:
  unsigned char saved_[128];  // the previous signal mask (a sigset_t)
};

}  // namespace platform
