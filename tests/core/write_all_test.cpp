#include "core/write_all.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

namespace core {
namespace {

// A pipe whose ends are closed at the end of the test.
struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int fds[2];
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    read = fds[0];
    write = fds[1];
  }
  ~Pipe() {
    if (read >= 0) ::close(read);
    if (write >= 0) ::close(write);
  }
  // Everything left in the pipe, once the writing end is closed.
  std::string Drain() {
    ::close(write);
    write = -1;
    std::string out;
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(read, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
    return out;
  }
};

std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  return bytes;
}

// More than a pipe holds: the writes are partial and the reader takes the rest.
TEST(WriteAll, WritesABufferLargerThanOneWriteTakes) {
  Pipe pipe;
  const std::string bytes = Pattern(1 << 20);
  std::string received;
  std::thread reader([&] { received = [&] {
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipe.read, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
    return out;
  }(); });
  std::size_t written = 0;
  EXPECT_EQ(WriteAll(pipe.write, bytes, {}, &written), 0);
  EXPECT_EQ(written, bytes.size());
  ::close(pipe.write);
  pipe.write = -1;
  reader.join();
  EXPECT_EQ(received, bytes);
}

TEST(WriteAll, AFailureGivesItsErrnoAndWhatWentOut) {
  std::size_t written = 99;
  EXPECT_EQ(WriteAll(-1, std::string_view("abc"), {}, &written), EBADF);
  EXPECT_EQ(written, 0u);

  Pipe pipe;
  ::close(pipe.read);
  pipe.read = -1;
  struct sigaction ignore = {}, old = {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &old);
  EXPECT_EQ(WriteAll(pipe.write, std::string_view("abc")), EPIPE);
  ::sigaction(SIGPIPE, &old, nullptr);
}

// A full non-blocking descriptor: a failure at once unless waiting is asked
// for; with a stall limit the wait ends when nobody reads; with a reader that
// comes late everything arrives.
TEST(WriteAll, ABusyDescriptorIsWaitedForOnlyWhenAsked) {
  Pipe pipe;
  ASSERT_EQ(::fcntl(pipe.write, F_SETFL, O_NONBLOCK), 0);
  const std::string bytes = Pattern(256 * 1024);  // more than the pipe holds

  std::size_t written = 0;
  EXPECT_EQ(WriteAll(pipe.write, bytes, {}, &written), EAGAIN);
  EXPECT_GT(written, 0u);
  EXPECT_LT(written, bytes.size());
  const std::string first = pipe.Drain();
  EXPECT_EQ(first, bytes.substr(0, written));

  Pipe stalled;
  ASSERT_EQ(::fcntl(stalled.write, F_SETFL, O_NONBLOCK), 0);
  WriteOptions patient;
  patient.wait_when_busy = true;
  patient.stall_limit = std::chrono::milliseconds(150);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(WriteAll(stalled.write, bytes, patient), ETIMEDOUT);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(150));
  EXPECT_LT(waited, std::chrono::seconds(5));

  Pipe late;
  ASSERT_EQ(::fcntl(late.write, F_SETFL, O_NONBLOCK), 0);
  std::string received;
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(late.read, buffer, sizeof buffer)) > 0) received.append(buffer, static_cast<std::size_t>(n));
  });
  WriteOptions forever;
  forever.wait_when_busy = true;
  EXPECT_EQ(WriteAll(late.write, bytes, forever), 0);
  ::close(late.write);
  late.write = -1;
  reader.join();
  EXPECT_EQ(received, bytes);
}

}  // namespace
}  // namespace core
