// Printing the results file: a small red dialog shows the printer's state and
// waits until it is ready, then sends the file line by line.  Esc or Space
// gives up at any moment, also while the printer or the print service keeps a
// call waiting; a printout given up is cancelled, not printed in part.
#pragma once

#include <array>
#include <chrono>
#include <string>

#include "platform/printer/port.h"

namespace tui {

struct PrintPacing {
  // How often the printer is asked for its state while the dialog waits; keys
  // are looked at every key_poll meanwhile, so Space answers at once.
  std::chrono::milliseconds query_interval{250};
  std::chrono::milliseconds key_poll{20};
};

// Prints the file (its name as the file system has it) on the printer chosen
// now (platform::ChoosePrinterPort).
void PrintReport(const std::string& file_name);
// The same on a given printer, chosen from sources (for the hint).
void PrintReport(const std::string& file_name, platform::PrinterPort& printer, const PrintPacing& pacing = {},
                 const platform::PrinterSources& sources = {});

// The two lines (CP866) the dialog shows above "not connected": the printer
// chosen (as described) and what it may be, or what was looked for and not
// found; then TAVIK_PRINTER, as it chose the printer or as it would.  A line
// is empty when there is nothing to say.
std::array<std::string, 2> NotConnectedHint(const std::string& described, const platform::PrinterSources& sources);

}  // namespace tui
