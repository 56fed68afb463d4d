#include "platform/printer/device.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "core/cp866.h"
#include "core/text_file.h"
#include "support/session.h"

namespace {

using namespace std::chrono_literals;
using platform::DevicePrinterPort;
using platform::PrinterStatus;

// The status lines of a parallel port and a USB printer's status byte tell
// the same three states; a USB printer never sets the parallel port's
// not-busy bit, so a ready one read as a parallel port would wait for ever
// in the print dialog.
TEST(DevicePrinter, StatusLinesReadAsThePrintersState) {
  const struct {
    bool usb;
    std::uint8_t byte;
    PrinterStatus expected;
  } cases[] = {
      // Only bits 4 and 7 count: paper out, error and acknowledge are not looked at.
      {false, 0x90, PrinterStatus::Ready},        // selected, not busy
      {false, 0xF0, PrinterStatus::Ready},        // with paper out and acknowledge
      {false, 0x10, PrinterStatus::Busy},         // selected, busy
      {false, 0x38, PrinterStatus::Busy},         // selected, busy, out of paper, no error
      {false, 0x6F, PrinterStatus::NotSelected},  // every other bit, not selected
      {false, 0x80, PrinterStatus::NotSelected},  // not busy but off line
      {true, 0x18, PrinterStatus::Ready},         // selected, no error
      {true, 0x08, PrinterStatus::NotSelected},   // off line
      {true, 0x10, PrinterStatus::Busy},          // selected with an error
      {true, 0x38, PrinterStatus::Busy},          // selected, out of paper
      {true, 0x00, PrinterStatus::NotSelected},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.usb ? platform::UsbPrinterStatus(c.byte) : platform::ParallelPortStatus(c.byte), c.expected)
        << (c.usb ? "USB " : "parallel ") << int(c.byte);
}

// A path that is no printer port takes the lines as they are written to a
// printer: CP866 with CR LF, after what was there already.
TEST(DevicePrinter, FileTakesTheLinesInCp866WithCrLf) {
  testing_support::TempDir dir;
  dir.Write("lp", "before\r\n");
  DevicePrinterPort printer((dir.path() / "lp").string());
  EXPECT_EQ(printer.Status(), PrinterStatus::Ready);
  EXPECT_EQ(printer.SendLine(core::Utf8ToCp866("      ГРУППА       : РТ-31")), std::nullopt);
  EXPECT_EQ(printer.SendLine(""), std::nullopt);
  EXPECT_EQ(printer.SendLine("end"), std::nullopt);
  EXPECT_EQ(printer.EndJob(), std::nullopt);
  EXPECT_EQ(dir.Read("lp"), "before\r\n" + core::Utf8ToCp866("      ГРУППА       : РТ-31") + "\r\n\r\nend\r\n");
}

TEST(DevicePrinter, DeviceThatIsNotThereIsNotSelectedAndNeverCreated) {
  testing_support::TempDir dir;
  const std::string path = (dir.path() / "lp0").string();
  DevicePrinterPort printer(path);
  EXPECT_EQ(printer.Status(), PrinterStatus::NotSelected);
  EXPECT_EQ(printer.Open(), core::DescribeError(ENOENT));
  EXPECT_EQ(printer.SendLine("x"), core::DescribeError(ENOENT));
  EXPECT_FALSE(dir.Exists("lp0"));
  // Plugged in later: found on the next query.
  dir.Write("lp0", "");
  EXPECT_EQ(printer.Status(), PrinterStatus::Ready);
  EXPECT_EQ(printer.SendLine("x"), std::nullopt);
  EXPECT_EQ(dir.Read("lp0"), "x\r\n");
  EXPECT_NE(printer.Describe().find(core::Utf8ToCp866(path)), std::string::npos);
}

TEST(DevicePrinter, WriteFailureComesBackAsItsReason) {
  DevicePrinterPort printer("/dev/full");
  if (printer.Open()) GTEST_SKIP() << "no /dev/full here";
  EXPECT_EQ(printer.Status(), PrinterStatus::Ready);
  EXPECT_EQ(printer.SendLine("line"), core::DescribeError(ENOSPC));
}

// Printers behind a pipe: one whose reader has gone fails with EPIPE (and the
// program lives on: SIGPIPE is held back); one that stops taking data fails
// once it has refused it for the stall limit, instead of hanging the program.
TEST(DevicePrinter, PipeThatStopsTakingDataFailsInsteadOfHanging) {
  testing_support::TempDir dir;
  const std::string path = (dir.path() / "fifo").string();
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  {
    DevicePrinterPort unread(path);
    EXPECT_EQ(unread.Status(), PrinterStatus::NotSelected) << "nobody reads: not connected";
  }
  {
    int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    DevicePrinterPort printer(path, 100ms);
    EXPECT_EQ(printer.Status(), PrinterStatus::Ready);
    const auto start = std::chrono::steady_clock::now();
    std::optional<std::string> failure;
    const std::string line(1000, 'x');
    for (int i = 0; i < 10000 && !failure; ++i) failure = printer.SendLine(line);
    EXPECT_EQ(failure, core::Utf8ToCp866("принтер не принимает данные"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    ::close(reader);
  }
  {
    int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    DevicePrinterPort printer(path);
    ASSERT_EQ(printer.Open(), std::nullopt);
    ::close(reader);
    EXPECT_EQ(printer.SendLine("x"), core::DescribeError(EPIPE));
  }
}

}  // namespace
