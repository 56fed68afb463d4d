// The web edition's parts: the plot on the page's canvas (else as text on
// the page's screen), printing through the browser's print dialog, and batch
// mode on one thread, since the program has no threads in WebAssembly here.
// The console is the page's device (page_main.cpp); the PNG picture is the
// browser's canvas encoder (png_canvas.cpp), built in place of libpng's.
#include "edition.h"

#include "batch/output.h"
#include "browser_printer.h"
#include "canvas_presenter.h"
#include "platform/graphics/presenter.h"
#include "platform/printer/port.h"

namespace web {

void UseWebEdition() {
  platform::Presenters presenters;
  presenters.canvas = platform::ShowOnCanvas;
  platform::SetPresenters(presenters);
  platform::SetSystemPrinterSources(BrowserPrinters);
  batch::SetWorkerThreads(1);
}

}  // namespace web
