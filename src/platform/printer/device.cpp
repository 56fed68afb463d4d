#include "platform/printer/device.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "core/cp866.h"
#include "core/messages.h"
#include "core/text_file.h"
#include "core/write_all.h"
#include "platform/printer/sigpipe.h"

namespace platform {

SigpipeGuard::SigpipeGuard() {
  sigemptyset(&pipe_);
  sigaddset(&pipe_, SIGPIPE);
  sigset_t pending;
  sigpending(&pending);
  was_pending_ = sigismember(&pending, SIGPIPE) == 1;
  pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
}

SigpipeGuard::~SigpipeGuard() {
  if (!was_pending_) {
    sigset_t pending;
    sigpending(&pending);
    if (sigismember(&pending, SIGPIPE) == 1) {
      const timespec zero{0, 0};
      sigtimedwait(&pipe_, nullptr, &zero);
    }
  }
  pthread_sigmask(SIG_SETMASK, &old_, nullptr);
}

namespace {

constexpr unsigned kUsbCharacterMajor = 180;  // the kernel's USB printer devices (/dev/usb/lp*)

bool IsUsbPrinter(int fd, const std::string& path) {
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode)) return major(st.st_rdev) == kUsbCharacterMajor;
  return path.rfind("/dev/usb/", 0) == 0;
}

}  // namespace

PrinterStatus ParallelPortStatus(std::uint8_t port_status) {
  constexpr std::uint8_t kSelected = 0x10, kNotBusy = 0x80;
  if ((port_status & kSelected) == 0) return PrinterStatus::NotSelected;
  if ((port_status & kNotBusy) == 0) return PrinterStatus::Busy;
  return PrinterStatus::Ready;
}

PrinterStatus UsbPrinterStatus(std::uint8_t usb_status) {
  constexpr std::uint8_t kNoError = 0x08, kSelected = 0x10, kPaperEmpty = 0x20;
  if ((usb_status & kSelected) == 0) return PrinterStatus::NotSelected;
  if ((usb_status & kNoError) == 0 || (usb_status & kPaperEmpty) != 0) return PrinterStatus::Busy;
  return PrinterStatus::Ready;
}

std::unique_ptr<PrinterPort> DevicePrinter(const std::string& path, bool must_open) {
  auto port = std::make_unique<DevicePrinterPort>(path);
  if (must_open && port->Open()) return nullptr;
  return port;
}

DevicePrinterPort::DevicePrinterPort(std::string path, std::chrono::milliseconds stall_limit)
    : path_(std::move(path)), stall_limit_(stall_limit) {}

DevicePrinterPort::~DevicePrinterPort() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<std::string> DevicePrinterPort::Open() {
  if (fd_ >= 0) return std::nullopt;
  // Never created: a printer device that is not there is not connected.
  // Non-blocking, so that a printer that stops taking data cannot hang the
  // program; SendLine waits for it a bounded time instead.
  fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) return core::DescribeError(errno);
  usb_ = IsUsbPrinter(fd_, path_);
  return std::nullopt;
}

PrinterStatus DevicePrinterPort::Status() {
  if (Open()) return PrinterStatus::NotSelected;
  int status = 0;
  if (::ioctl(fd_, LPGETSTATUS, &status) == 0) {
    const auto byte = static_cast<std::uint8_t>(status & 0xFF);
    return usb_ ? UsbPrinterStatus(byte) : ParallelPortStatus(byte);
  }
  // No status lines (a file, a pipe, a printer class without them): it takes
  // data whenever it is written.
  if (errno == ENOTTY || errno == EINVAL) return PrinterStatus::Ready;
  // Unplugged (a USB printer): opened afresh on the next query.
  ::close(fd_);
  fd_ = -1;
  return PrinterStatus::NotSelected;
}

std::optional<std::string> DevicePrinterPort::SendLine(std::string_view line) {
  if (auto reason = Open()) return reason;
  std::string bytes(line);
  bytes += "\r\n";
  SigpipeGuard guard;
  // The printer may be busy for a while (its buffer is full, or it is out of
  // paper or off line): waited for a bounded time, and the user may give up
  // meanwhile; one that takes nothing for the stall limit has failed.
  core::WriteOptions options;
  options.wait_when_busy = true;
  options.stall_limit = stall_limit_;
  options.give_up = [this] { return GivingUp(); };
  const int error = core::WriteAll(fd_, bytes, options);
  if (error == ECANCELED) return GivenUpReason();
  if (error == ETIMEDOUT || error == core::kWroteNothing)
    return std::string(core::Tr("принтер не принимает данные"_cp));
  if (error != 0) return core::DescribeError(error);
  return std::nullopt;
}

std::optional<std::string> DevicePrinterPort::EndJob() { return std::nullopt; }

std::string DevicePrinterPort::Describe() const {
  return std::string(core::Tr("устройство "_cp)) + core::Utf8ToCp866(path_);
}

}  // namespace platform
