// Writing a whole buffer to a file descriptor.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace core {

// WriteAll's answer for a write that made no progress and gave no reason.
inline constexpr int kWroteNothing = -1;

struct WriteOptions {
  // A non-blocking descriptor that is busy (a terminal or a printer whose
  // buffer is full) is waited for until it takes bytes again; otherwise
  // EAGAIN is a failure like any other.
  bool wait_when_busy = false;
  // With wait_when_busy: give up with ETIMEDOUT once the descriptor has taken
  // nothing for this long.  Without it the wait has no end.
  std::optional<std::chrono::milliseconds> stall_limit;
  // With wait_when_busy: asked between waits; true ends the write with
  // ECANCELED (the user gave up).
  std::function<bool()> give_up;
};

// Writes every byte, going on after an interruption or a partial write.
// 0 when all went out; otherwise the errno of the failure, or kWroteNothing.
// written, when given, is how many bytes went out, also on failure.
int WriteAll(int fd, const void* data, std::size_t size, const WriteOptions& options = {},
             std::size_t* written = nullptr);
inline int WriteAll(int fd, std::string_view bytes, const WriteOptions& options = {},
                    std::size_t* written = nullptr) {
  return WriteAll(fd, bytes.data(), bytes.size(), options, written);
}

}  // namespace core
