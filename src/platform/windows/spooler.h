// The Windows print spooler as a printer port: a printer of the spooler by
// its name, or the user's default printer.  The lines go out as one job of
// the RAW datatype, in CP866 with CR LF, as the printer device port sends
// them to a dot-matrix printer with a Cyrillic code page.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/printer/port.h"

namespace platform {

// The state the spooler reports of a printer (PRINTER_INFO_2's Status):
// paused, off line, in error, not available or being deleted = not selected;
// out of paper, jammed, waiting for the user, busy or printing = busy; else
// ready.  Pure.
PrinterStatus SpoolerPrinterStatus(std::uint32_t status);

// The spooler as a printer source (PrinterSources::service): a port on the
// printer name ("" = the user's default), null when `must_exist` and it
// cannot be opened now.
std::unique_ptr<PrinterPort> SpoolerPrinter(const std::string& name, bool must_exist,
                                            const std::function<bool()>& give_up);

}  // namespace platform
