// The print spooler's printer port, under wine: the states of a printer, and
// a printer that is not there.
#include "platform/windows/spooler.h"

#include <windows.h>
#include <winspool.h>

#include <gtest/gtest.h>

namespace {

using platform::PrinterStatus;

TEST(Spooler, PrinterStatesAsThePrintDialogTellsThem) {
  const struct {
    std::uint32_t status;
    PrinterStatus expected;
  } cases[] = {
      {0, PrinterStatus::Ready},
      {PRINTER_STATUS_PAUSED, PrinterStatus::NotSelected},
      {PRINTER_STATUS_OFFLINE, PrinterStatus::NotSelected},
      {PRINTER_STATUS_ERROR, PrinterStatus::NotSelected},
      {PRINTER_STATUS_PENDING_DELETION, PrinterStatus::NotSelected},
      {PRINTER_STATUS_PAPER_OUT, PrinterStatus::Busy},
      {PRINTER_STATUS_PRINTING, PrinterStatus::Busy},
      {PRINTER_STATUS_USER_INTERVENTION, PrinterStatus::Busy},
      {PRINTER_STATUS_OFFLINE | PRINTER_STATUS_PAPER_OUT, PrinterStatus::NotSelected},  // off line comes first
      {PRINTER_STATUS_POWER_SAVE, PrinterStatus::Ready},                                // wakes up for a job
  };
  for (const auto& c : cases) EXPECT_EQ(platform::SpoolerPrinterStatus(c.status), c.expected) << c.status;
}

// A printer named that the spooler does not have: not found when it must
// exist, "not connected" when the user named it, and a printout fails with a
// reason rather than going nowhere.
TEST(Spooler, APrinterThatIsNotThereIsNotConnected) {
  const std::string name = "TAVIK no such printer";
  EXPECT_EQ(platform::SpoolerPrinter(name, /*must_exist=*/true, {}), nullptr);
  const auto port = platform::SpoolerPrinter(name, /*must_exist=*/false, {});
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(port->Status(), PrinterStatus::NotSelected);
  EXPECT_TRUE(port->SendLine("line"));
  EXPECT_FALSE(port->EndJob());  // nothing was sent
  EXPECT_NE(port->Describe().find("TAVIK no such printer"), std::string::npos);
}

}  // namespace
