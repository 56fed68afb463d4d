// A printer device of the Linux kernel (/dev/lp0 on a parallel port,
// /dev/usb/lp0 on USB) as a printer port: the state comes from the status
// lines the LPGETSTATUS ioctl reads, the lines go out in CP866 with CR LF, as
// a dot-matrix printer with a Cyrillic code page expects them.  A path that is
// no printer port (a file, a pipe) takes the lines and counts as always ready.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/printer/port.h"

namespace platform {

// The state a parallel port's status lines tell (bit 4 selected, bit 7 not
// busy).
PrinterStatus ParallelPortStatus(std::uint8_t port_status);
// The state a USB printer's status byte tells (the printer class's port
// status: bit 3 no error, bit 4 selected, bit 5 paper empty; bit 7 is never
// set): ready while it is selected and has no error and paper.
PrinterStatus UsbPrinterStatus(std::uint8_t usb_status);

// Printer devices as a printer source (PrinterSources::device): a port on the
// device, null when `must_open` and it does not open for writing now.
std::unique_ptr<PrinterPort> DevicePrinter(const std::string& path, bool must_open);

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

  PrinterStatus Status() override;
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
