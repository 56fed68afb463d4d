// A printer device of the Linux kernel (/dev/lp0 on a parallel port,
// /dev/usb/lp0 on USB) as a printer port: the status byte comes from the
// LPGETSTATUS ioctl, the lines go out in CP866 with CR LF, as a dot-matrix
// printer with a Cyrillic code page expects them.  A path that is no printer
// port (a file, a pipe) takes the lines and counts as always ready.
#pragma once

#include <chrono>
#include <string>

#include "platform/printer/port.h"

namespace platform {

// A USB printer's status byte (the printer class's port status: bit 3 no
// error, bit 4 selected, bit 5 paper empty; bit 7 is never set) in the
// parallel-port layout the program reads: not busy while it has no error and
// paper.
std::uint8_t UsbStatusAsPortStatus(std::uint8_t usb_status);

class DevicePrinterPort : public PrinterPort {
 public:
  // stall_limit: how long a printer may refuse data before a line fails.
  explicit DevicePrinterPort(std::string path,
                             std::chrono::milliseconds stall_limit = std::chrono::seconds(30));
  ~DevicePrinterPort() override;
  DevicePrinterPort(const DevicePrinterPort&) = delete;
  DevicePrinterPort& operator=(const DevicePrinterPort&) = delete;

  // Opens the device for writing if it is not open yet; the reason (CP866)
  // when it does not open.  Status and SendLine open it themselves.
  std::optional<std::string> Open();

  std::uint8_t Status() override;
  std::optional<std::string> SendLine(std::string_view line) override;
  std::optional<std::string> EndJob() override;
  std::string Describe() const override;

 private:
  std::string path_;
  std::chrono::milliseconds stall_limit_;
  int fd_ = -1;
  bool usb_ = false;  // a USB printer: its status byte needs translating
};

}  // namespace platform
