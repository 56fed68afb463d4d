#include "platform/terminal/raw_io.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "core/write_all.h"

namespace platform {

bool WriteToTerminal(int fd, std::string_view bytes) {
  core::WriteOptions options;
  options.wait_when_busy = true;  // a non-blocking terminal that is busy is waited for
  return core::WriteAll(fd, bytes, options) == 0;
}

std::string ReadFromTerminal(int fd, int timeout_ms, const std::function<bool(std::string_view)>& complete) {
  std::string reply;
  struct timespec start;
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    struct timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const long elapsed = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
    if (elapsed >= timeout_ms) break;
    struct pollfd p = {fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(timeout_ms - elapsed));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (p.revents & POLLIN) == 0) break;
    char buffer[256];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    reply.append(buffer, static_cast<std::size_t>(n));
    if (complete && complete(reply)) break;
  }
  return reply;
}

}  // namespace platform
