// Printing in the page: the browser's print dialog as the program's only
// printer (the page's print view of the results file).
#pragma once

#include "platform/printer/port.h"

namespace web {

// The page's printer as the program's printer sources: always there and
// always ready.
platform::PrinterSources BrowserPrinters();

}  // namespace web
