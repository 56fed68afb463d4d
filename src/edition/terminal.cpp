// The terminal edition: the program in a terminal, and batch mode.  The plot
// is shown as pixels in the terminal (kitty, sixel), in a window (SDL2) or as
// text; a printout goes to the print service (when the program is built with
// CUPS) or to a printer device.
#include <cstdlib>

#include "app/command_line.h"
#include "platform/graphics/kitty.h"
#include "platform/graphics/presenter.h"
#include "platform/graphics/sdl.h"
#include "platform/graphics/sixel.h"
#include "platform/printer/device.h"
#include "platform/printer/port.h"
#include "platform/terminal/device.h"
#if TAVIK_CUPS
#include "platform/printer/cups.h"
#endif

namespace {

platform::Presenters TerminalPresenters() {
  platform::Presenters presenters;
  presenters.kitty = platform::ShowWithKitty;
  presenters.sixel = platform::ShowWithSixel;
  presenters.window = [](const picture::GraphicsScreen& screen, platform::PresentContext& context, bool any_driver) {
    return platform::ShowInWindow(screen, context, any_driver);
  };
  return presenters;
}

// TAVIK_PRINTER, the print service's destinations, /dev/lp0 and /dev/usb/lp0;
// asked each time the user prints.
platform::PrinterSources Printers() {
  platform::PrinterSources sources;
  if (const char* forced = std::getenv("TAVIK_PRINTER")) sources.forced = forced;
#if TAVIK_CUPS
  sources.service = platform::CupsPrinter;
#endif
  sources.device = platform::DevicePrinter;
  sources.device_paths = {"/dev/lp0", "/dev/usb/lp0"};
  return sources;
}

}  // namespace

int main(int argc, char** argv) {
  platform::SetPresenters(TerminalPresenters());
  platform::SetSystemPrinterSources(Printers);
  return app::Main(argc, argv, [] { return platform::TerminalDevice::Open(); });
}
