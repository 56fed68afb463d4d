#include "platform/terminal/signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

constexpr char kRestore[] = "<restore>";

struct ChildResult {
  std::string output;  // what the child wrote to its "terminal" (a pipe)
  int status = 0;
};

int g_terminal = -1;  // the child's end of the pipe

void Write(const char* text) { (void)!::write(g_terminal, text, std::strlen(text)); }

// Runs body in a child whose terminal output is a pipe, with the handlers in
// place and the restore bytes set; what the pipe got and how the child ended.
ChildResult InChild(const std::function<void()>& before_install, const std::function<void()>& body) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    g_terminal = fds[1];
    if (before_install) before_install();
    struct termios settings {};
    platform::RememberOuterSignalHandlers();
    platform::SetTerminalToRestore(fds[1], fds[1], settings);  // a pipe: the line settings fail quietly
    platform::SetRestoreBytes(kRestore);
    platform::SetTerminalTaken(true);
    platform::InstallJobControlHandlers();
    platform::InstallTerminalSignalHandlers();
    body();
    ::_exit(0);
  }
  ::close(fds[1]);
  ChildResult result;
  char buffer[256];
  ssize_t n;
  while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  ::waitpid(child, &result.status, 0);
  return result;
}

bool KilledBy(int status, int sig) { return WIFSIGNALED(status) && WTERMSIG(status) == sig; }

TEST(TerminalSignals, TerminatingSignalGivesTheTerminalBackThenEndsTheProgramAsItWould) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    const ChildResult r = InChild(nullptr, [sig] {
      Write("frame;");
      ::raise(sig);
      Write("not reached");
    });
    EXPECT_EQ(r.output, std::string("frame;") + kRestore) << sig;
    EXPECT_TRUE(KilledBy(r.status, sig)) << sig;
  }
}

extern "C" void OuterHandler(int) { Write("<outer>"); }

TEST(TerminalSignals, ChainsToTheHandlerThatWasThereBefore) {
  const ChildResult r = InChild([] { ::signal(SIGTERM, OuterHandler); }, [] { ::raise(SIGTERM); });
  EXPECT_EQ(r.output, std::string(kRestore) + "<outer>");
  EXPECT_TRUE(KilledBy(r.status, SIGTERM));
}

TEST(TerminalSignals, AFatalSignalSentWithKillTakesTheDefaultActionAfterTheRestore) {
  const ChildResult r = InChild([] { ::signal(SIGSEGV, OuterHandler); }, [] { ::kill(::getpid(), SIGSEGV); });
  EXPECT_EQ(r.output, kRestore);
  EXPECT_TRUE(KilledBy(r.status, SIGSEGV));
}

TEST(TerminalSignals, SignalIgnoredAtTheStartStaysIgnored) {
  const ChildResult r = InChild([] { ::signal(SIGHUP, SIG_IGN); }, [] {
    ::raise(SIGHUP);
    Write("still here");
  });
  EXPECT_EQ(r.output, "still here");
  EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0);
}

TEST(TerminalSignals, SignalDuringAFrameWaitsUntilTheFrameIsWritten) {
  const ChildResult r = InChild(nullptr, [] {
    {
      platform::SignalsHeldWhileWriting hold;
      Write("\033[3");
      ::kill(::getpid(), SIGTERM);
      Write("1m");
    }
    Write("not reached");
  });
  EXPECT_EQ(r.output, std::string("\033[31m") + kRestore);
  EXPECT_TRUE(KilledBy(r.status, SIGTERM));
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winfinite-recursion"
int Deeper(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  return Deeper(depth + 1) + frame[0];  // not a tail call
}
#pragma GCC diagnostic pop

TEST(TerminalSignals, StackOverflowStillGivesTheTerminalBack) {
  const ChildResult r = InChild(nullptr, [] {
    Write(std::to_string(Deeper(0)).c_str());
  });
  EXPECT_EQ(r.output, kRestore);
  // Killed by SIGSEGV; under the address sanitizer its own report ends the
  // child (an exit status, or an abort with abort_on_error).
  EXPECT_TRUE(KilledBy(r.status, SIGSEGV) || KilledBy(r.status, SIGABRT) ||
              (WIFEXITED(r.status) && WEXITSTATUS(r.status) != 0));
}

TEST(TerminalSignals, TerminalGivenBackOnceAndNotWhenNotTaken) {
  const ChildResult r = InChild(nullptr, [] {
    platform::SetTerminalTaken(false);  // given back already, in the ordinary way
    ::raise(SIGTERM);
  });
  EXPECT_EQ(r.output, "");
  EXPECT_TRUE(KilledBy(r.status, SIGTERM));
}

TEST(TerminalSignals, ResizeStopAndContinueAreEventsToWaitOn) {
  const ChildResult r = InChild(nullptr, [] {
    Write(platform::EventDescriptor() >= 0 ? "fd;" : "no fd;");
    Write(platform::TakeTerminalEvents() == 0 ? "none;" : "some;");
    ::raise(SIGWINCH);
    ::raise(SIGWINCH);
    Write(platform::TakeTerminalEvents() == platform::kTerminalResized ? "resized;" : "?;");
    ::raise(SIGCONT);
    ::raise(SIGWINCH);
    Write(platform::TakeTerminalEvents() == (platform::kTerminalResized | platform::kProgramContinued) ? "both;"
                                                                                                       : "?;");
    // Ctrl-Z stops nothing by itself: it is an event for the program to act on.
    ::raise(SIGTSTP);
    Write(platform::TakeTerminalEvents() == platform::kStopAsked ? "stop;" : "?;");
    // A storm that fills the pipe loses none of its events.
    for (int i = 0; i < 100000; ++i) ::raise(SIGWINCH);
    ::raise(SIGTSTP);
    Write(platform::TakeTerminalEvents() == (platform::kTerminalResized | platform::kStopAsked) ? "storm;" : "?;");
    Write(platform::TakeTerminalEvents() == 0 ? "none" : "some");
    platform::RemoveTerminalSignalHandlers();
    ::raise(SIGWINCH);  // the default again: nothing happens
  });
  EXPECT_EQ(r.output, "fd;none;resized;both;stop;storm;none");
  EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0);
}

}  // namespace
