// Printing in the page: the results file goes to the browser's print dialog,
// as a print-only view of its text in a monospace font.  The browser is the
// printer, and it is always ready.
#include "browser_printer.h"

#include <emscripten.h>

#include <memory>
#include <string>

#include "core/cp866.h"

EM_JS(int, tavik_print_text, (const char* text, int length), {
  if (!Module.tavikPage || !Module.tavikPage.printText) return 0;
  Module.tavikPage.printText(HEAPU8.slice(text, text + length));
  return 1;
});

namespace web {

namespace {

using platform::PrinterPort;
using platform::PrinterStatus;

class BrowserPrinterPort : public PrinterPort {
 public:
  PrinterStatus Status() override { return PrinterStatus::Ready; }
  std::optional<std::string> SendLine(std::string_view line) override {
    text_.append(line);
    text_ += "\r\n";
    return std::nullopt;
  }
  std::optional<std::string> EndJob() override {
    const std::string text = std::move(text_);
    text_.clear();
    if (!tavik_print_text(text.data(), static_cast<int>(text.size())))
      return std::string("нет окна печати"_cp);
    return std::nullopt;
  }
  std::string Describe() const override { return std::string("браузер"_cp); }

 private:
  std::string text_;  // CP866, CR LF
};

}  // namespace

platform::PrinterSources BrowserPrinters() {
  platform::PrinterSources sources;
  sources.service = [](const std::string&, bool, const std::function<bool()>&) -> std::unique_ptr<PrinterPort> {
    return std::make_unique<BrowserPrinterPort>();
  };
  return sources;
}

}  // namespace web
