#include "core/write_all.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace core {

int WriteAll(int fd, const void* data, std::size_t size, const WriteOptions& options, std::size_t* written) {
  using Clock = std::chrono::steady_clock;
  constexpr std::chrono::milliseconds kSlice(20);  // the longest wait before trying again
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::size_t done = 0;
  auto last_progress = Clock::now();
  bool ready_yet_busy = false;  // poll said writable and the write still would block
  int result = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, bytes + done, size - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      last_progress = Clock::now();
      ready_yet_busy = false;
      continue;
    }
    if (n == 0) {
      result = kWroteNothing;
      break;
    }
    if (errno == EINTR) continue;
    if ((errno != EAGAIN && errno != EWOULDBLOCK) || !options.wait_when_busy) {
      result = errno;
      break;
    }
    if (options.give_up && options.give_up()) {
      result = ECANCELED;
      break;
    }
    auto wait = kSlice;
    if (options.stall_limit) {
      const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - last_progress);
      if (waited >= *options.stall_limit) {
        result = ETIMEDOUT;
        break;
      }
      if (*options.stall_limit - waited < wait) wait = *options.stall_limit - waited;
    }
    // A device may say it is writable and still refuse: then sleep, so as not to spin.
    if (ready_yet_busy) {
      std::this_thread::sleep_for(wait);
      ready_yet_busy = false;
      continue;
    }
    struct pollfd p = {fd, POLLOUT, 0};
    ready_yet_busy = ::poll(&p, 1, static_cast<int>(wait.count())) > 0;
  }
  if (written != nullptr) *written = done;
  return result;
}

}  // namespace core
