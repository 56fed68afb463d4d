/*
 * Checks a table of print-service answers, each given as three strings, against the printer status
 * it must produce. One parameterised test body runs once per row, handing the strings straight to
 * the mapping function, so a new case needs only a new row in the list at the end.
 */
#include "platform/printer/cups.h"

#include <gtest/gtest.h>

namespace {

using platform::PrinterStatus;

// The print service's state of a destination as the port's state.
struct ServiceStateCase {
  const char* state;
  const char* accepting;
  const char* reasons;
  PrinterStatus status;
  // GoogleTest finds this by argument-dependent lookup when it shows the parameter; without it a
  // failure would list the struct's raw bytes.
  friend void PrintTo(const ServiceStateCase& c, std::ostream* os) {
    *os << "state " << c.state << ", accepting " << c.accepting << ", reasons " << c.reasons;
  }
};

class PrintServiceState : public ::testing::TestWithParam<ServiceStateCase> {};

TEST_P(PrintServiceState, MapsToThePrinterStatus) {
  const auto& c = GetParam();
  EXPECT_EQ(platform::CupsPrinterStatus(c.state, c.accepting, c.reasons), c.status)
      << c.state << " " << c.accepting << " " << c.reasons;
}

// With accepting "true" and reasons "none", state 3 gives Ready, 4 Busy and 5 NotSelected.
// Accepting "false" turns both 3 and 4 into NotSelected. Reasons differ in weight: offline-report
// takes state 3 out of Ready, toner-low-report does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrintServiceState,
    ::testing::Values(ServiceStateCase{"3", "true", "none", PrinterStatus::Ready},
                      ServiceStateCase{"4", "true", "none", PrinterStatus::Busy},
                      ServiceStateCase{"5", "true", "paused", PrinterStatus::NotSelected},
                      ServiceStateCase{"5", "true", "none", PrinterStatus::NotSelected},
                      ServiceStateCase{"3", "false", "none", PrinterStatus::NotSelected},
                      ServiceStateCase{"4", "false", "none", PrinterStatus::NotSelected},
                      ServiceStateCase{"3", "true", "offline-report", PrinterStatus::NotSelected},
                      ServiceStateCase{"4", "true", "media-empty-warning,paused", PrinterStatus::NotSelected},
                      ServiceStateCase{"3", "true", "toner-low-report,cups-waiting-for-job-completed",
                                       PrinterStatus::Ready},
                      // A destination that does not tell its state still takes jobs.
                      ServiceStateCase{"", "", "", PrinterStatus::Ready}));

}  // namespace
