// Writing to a printer whose other end has gone (a pipe without its reader,
// the print service's connection closed) raises SIGPIPE, which would end the
// program.  While a guard lives the signal is held back, and one that came is
// dropped when it ends, so the failure comes back as an error (EPIPE) and is
// told to the user instead.
#pragma once

#include <signal.h>

namespace platform {

class SigpipeGuard {
 public:
  SigpipeGuard();
  ~SigpipeGuard();
  SigpipeGuard(const SigpipeGuard&) = delete;
  SigpipeGuard& operator=(const SigpipeGuard&) = delete;

 private:
  sigset_t pipe_{}, old_{};
  bool was_pending_ = false;
};

}  // namespace platform
