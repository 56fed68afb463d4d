// The Windows edition: the program on the console and batch mode, with the
// command line of the Linux program.  Arguments and file names arrive in
// UTF-8 (the manifest makes it the process's code page), and batch mode runs
// on the machine's threads as on Linux.  The plot is shown as text on the
// console; a printout goes to the print spooler.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>

#include "app/command_line.h"
#include "platform/printer/port.h"
#include "platform/windows/console.h"
#include "platform/windows/spooler.h"

namespace {

// TAVIK_PRINTER names a printer of the spooler; without it, the user's
// default printer.  Asked each time the user prints.
platform::PrinterSources Printers() {
  platform::PrinterSources sources;
  if (const char* forced = std::getenv("TAVIK_PRINTER")) sources.forced = forced;
  sources.service = platform::SpoolerPrinter;
  return sources;
}

}  // namespace

int main(int argc, char** argv) {
  // The standard streams carry bytes as they are (a document in, reports,
  // JSON, CSV out), as on Linux; every other file is binary by the file
  // system seam (core/windows/file_system.cpp).
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  platform::SetSystemPrinterSources(Printers);
  try {
    return app::Main(argc, argv, [] { return platform::WindowsConsoleDevice::Open(); });
  } catch (const platform::ConsoleEnded& ended) {
    // Ctrl+C or the console closed: the files are closed, the scratch report
    // removed and the console given back on the way here.
    return static_cast<int>(ended.exit_code);
  }
}
