#include "platform/terminal/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/signal_cleanup.h"

namespace platform {

namespace {

constexpr std::size_t kRestoreCapacity = 1024;

struct RestoreBytes {
  char bytes[kRestoreCapacity];
  volatile sig_atomic_t length;
};

RestoreBytes g_restore[2];
volatile sig_atomic_t g_restore_index = 0;
volatile sig_atomic_t g_taken = 0;  // the terminal is ours and not yet given back
int g_tty_in = -1;
int g_tty_out = -1;
struct termios g_settings;
bool g_have_settings = false;

constexpr int kTerminatingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

struct sigaction g_outer[NSIG];     // what was there before the terminal library
bool g_outer_known[NSIG]{};
struct sigaction g_replaced[NSIG];  // what the handlers replaced, put back on removal
bool g_installed[NSIG]{};

// Big enough for the handler and a chained one; static, so that it is there
// when the ordinary stack has run out.
alignas(16) char g_alternate_stack[64 * 1024];
bool g_own_alternate_stack = false;

// The job-control signals: what happened, as bits, and a byte on the pipe to
// wake whoever waits.  The bits are kept apart from the bytes so that none is
// lost when a storm of signals fills the pipe.
int g_event_pipe[2] = {-1, -1};
std::atomic<int> g_events{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler's atomic must be lock-free");

static_assert(sizeof(sigset_t) <= 128, "the saved mask must fit");

void WriteAll(int fd, const char* data, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(fd, data, length);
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
  if (!g_taken) return;
  g_taken = 0;
  const RestoreBytes& r = g_restore[g_restore_index];
  if (g_tty_out >= 0) WriteAll(g_tty_out, r.bytes, static_cast<std::size_t>(r.length));
  if (g_have_settings && g_tty_in >= 0) ::tcsetattr(g_tty_in, TCSANOW, &g_settings);
}

extern "C" void OnSignal(int sig, siginfo_t* info, void* context) {
  const int saved_errno = errno;
  RestoreFromSignal();
  RemoveFileOnSignal();  // the report shown at the time (work.tmp)
  // A fatal signal goes on to a handler found before (a sanitizer's, with
  // its report) only when it is a real fault, not one sent with kill.
  bool fatal = false;
  for (int f : kFatalSignals) fatal = fatal || f == sig;
  const bool sent = info == nullptr || info->si_code <= 0;
  if (sig > 0 && sig < NSIG && g_outer_known[sig] && !(fatal && sent)) {
    const struct sigaction& outer = g_outer[sig];
    if (outer.sa_flags & SA_SIGINFO) {
      if (outer.sa_sigaction != nullptr) outer.sa_sigaction(sig, info, context);
    } else if (outer.sa_handler != SIG_DFL && outer.sa_handler != SIG_IGN) {
      outer.sa_handler(sig);
    }
  }
  // Then the signal's own default action: terminate (or dump core).
  ::signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(sig);
  errno = saved_errno;
}

extern "C" void OnTerminalEvent(int sig) {
  const int saved_errno = errno;
  g_events.fetch_or(sig == SIGWINCH ? kTerminalResized : sig == SIGTSTP ? kStopAsked : kProgramContinued);
  const char byte = 1;
  if (g_event_pipe[1] >= 0) (void)!::write(g_event_pipe[1], &byte, 1);  // full: a wake-up is waiting
  errno = saved_errno;
}

void Remember(int sig) {
  if (::sigaction(sig, nullptr, &g_outer[sig]) == 0) g_outer_known[sig] = true;
}

void Install(int sig, const struct sigaction& action) {
  if (::sigaction(sig, &action, &g_replaced[sig]) == 0) g_installed[sig] = true;
}

void SetUpAlternateStack() {
  stack_t current{};
  if (::sigaltstack(nullptr, &current) != 0 || !(current.ss_flags & SS_DISABLE)) return;  // one is there
  stack_t ours{};
  ours.ss_sp = g_alternate_stack;
  ours.ss_size = sizeof g_alternate_stack;
  if (::sigaltstack(&ours, nullptr) == 0) g_own_alternate_stack = true;
}

void OpenEventPipe() {
  if (g_event_pipe[0] >= 0) return;
  if (::pipe2(g_event_pipe, O_NONBLOCK | O_CLOEXEC) != 0) g_event_pipe[0] = g_event_pipe[1] = -1;
}

}  // namespace

void RememberOuterSignalHandlers() {
  for (int sig : kTerminatingSignals) Remember(sig);
  for (int sig : kFatalSignals) Remember(sig);
}

void SetTerminalToRestore(int in_fd, int out_fd, const struct termios& settings) {
  g_tty_in = in_fd;
  g_tty_out = out_fd;
  g_settings = settings;
  g_have_settings = true;
}

void SetRestoreBytes(std::string_view bytes) {
  if (bytes.size() > kRestoreCapacity) bytes = bytes.substr(0, kRestoreCapacity);
  // Fill the buffer a handler is not reading, then switch to it.
  const int spare = 1 - g_restore_index;
  std::memcpy(g_restore[spare].bytes, bytes.data(), bytes.size());
  g_restore[spare].length = static_cast<sig_atomic_t>(bytes.size());
  g_restore_index = spare;
}

void SetTerminalTaken(bool taken) { g_taken = taken ? 1 : 0; }
bool TerminalTaken() { return g_taken != 0; }

void InstallTerminalSignalHandlers() {
  SetUpAlternateStack();
  OpenEventPipe();
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_sigaction = OnSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int sig : kTerminatingSignals) sigaddset(&action.sa_mask, sig);  // one restore at a time
  for (int sig : kTerminatingSignals) {
    if (!g_outer_known[sig]) Remember(sig);
    struct sigaction now;
    if (::sigaction(sig, nullptr, &now) != 0) continue;
    if (!(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_IGN) continue;  // started ignored (nohup): kept
    Install(sig, action);
  }
  for (int sig : kFatalSignals) {
    if (!g_outer_known[sig]) Remember(sig);
    Install(sig, action);
  }
}

void InstallJobControlHandlers() {
  OpenEventPipe();
  if (g_event_pipe[0] < 0) return;
  struct sigaction event;
  std::memset(&event, 0, sizeof event);
  event.sa_handler = OnTerminalEvent;
  event.sa_flags = SA_RESTART;
  sigemptyset(&event.sa_mask);
  for (int sig : {SIGWINCH, SIGCONT, SIGTSTP}) {
    if (g_installed[sig]) continue;
    struct sigaction now;
    if (sig == SIGTSTP && ::sigaction(sig, nullptr, &now) == 0 && !(now.sa_flags & SA_SIGINFO) &&
        now.sa_handler == SIG_IGN)
      continue;  // Ctrl-Z ignored by whoever started the program: kept so
    Install(sig, event);
  }
}

void StopAsAsked() {
  if (!g_installed[SIGTSTP]) return;
  // The stop itself is the signal's default action, taken once; the handler
  // is back before anything else runs.
  struct sigaction ours, stop;
  std::memset(&stop, 0, sizeof stop);
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  if (::sigaction(SIGTSTP, &stop, &ours) != 0) return;
  sigset_t set, previous;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &set, &previous);
  ::raise(SIGTSTP);  // stopped here until continued (ignored by an orphaned process group)
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
  ::sigaction(SIGTSTP, &ours, nullptr);
}

void RemoveTerminalSignalHandlers() {
  for (int sig = 1; sig < NSIG; ++sig) {
    if (g_installed[sig]) ::sigaction(sig, &g_replaced[sig], nullptr);
    g_installed[sig] = false;
    g_outer_known[sig] = false;
  }
  if (g_own_alternate_stack) {
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    if (::sigaltstack(&off, nullptr) == 0) g_own_alternate_stack = false;
  }
}

int EventDescriptor() { return g_installed[SIGWINCH] || g_installed[SIGTSTP] ? g_event_pipe[0] : -1; }

int TakeTerminalEvents() {
  if (g_event_pipe[0] < 0) return 0;
  char buffer[256];
  while (::read(g_event_pipe[0], buffer, sizeof buffer) > 0) {
  }
  // After the bytes: a signal between the two leaves a spare wake-up, never
  // an event without one.
  return g_events.exchange(0);
}

SignalsHeldWhileWriting::SignalsHeldWhileWriting() {
  sigset_t held;
  sigemptyset(&held);
  for (int sig : kTerminatingSignals) sigaddset(&held, sig);
  sigset_t previous;
  ::sigprocmask(SIG_BLOCK, &held, &previous);
  std::memcpy(saved_, &previous, sizeof previous);
}

SignalsHeldWhileWriting::~SignalsHeldWhileWriting() {
  sigset_t previous;
  std::memcpy(&previous, saved_, sizeof previous);
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace platform
