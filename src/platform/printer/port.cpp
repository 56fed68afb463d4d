#include "platform/printer/port.h"

#include <chrono>
#include <utility>

#include "core/cp866.h"
#include "core/messages.h"

namespace platform {

namespace {

// The edition's printers (SetSystemPrinterSources).
std::function<PrinterSources()> g_system_sources;

// give_up: breaks off the print service's look-up (the dialog's keys).
std::unique_ptr<PrinterPort> ChooseOnce(const PrinterSources& sources, const std::function<bool()>& give_up) {
  if (sources.service) {
    if (auto port = sources.service("", true, give_up)) return port;
  }
  if (sources.device) {
    for (const auto& path : sources.device_paths)
      if (auto port = sources.device(path, true)) return port;
  }
  return nullptr;
}

// No printer was found: "not selected" until one turns up.  The search is
// repeated at most once a second, however often the state is asked for.
class SearchingPrinterPort : public PrinterPort {
 public:
  // search_now: the first query looks at once (the printer is looked for
  // inside the dialog, where the user can give up), else after a second.
  SearchingPrinterPort(PrinterSources sources, bool search_now) : sources_(std::move(sources)) {
    last_search_ = std::chrono::steady_clock::now() - (search_now ? std::chrono::seconds(2) : std::chrono::seconds(0));
  }

  PrinterStatus Status() override {
    if (found_) found_->give_up = give_up;
    if (!found_) {
      auto now = std::chrono::steady_clock::now();
      if (now - last_search_ < std::chrono::seconds(1)) return PrinterStatus::NotSelected;
      last_search_ = now;
      found_ = ChooseOnce(sources_, give_up);  // the print service is asked on the user's terms
      if (!found_) return PrinterStatus::NotSelected;
      found_->give_up = give_up;
    }
    return found_->Status();
  }
  std::optional<std::string> SendLine(std::string_view line) override {
    if (!found_) return std::string(core::Tr("принтер не найден"_cp));
    found_->give_up = give_up;
    return found_->SendLine(line);
  }
  std::optional<std::string> EndJob() override { return found_ ? found_->EndJob() : std::nullopt; }
  std::optional<std::string> CancelJob() override {
    if (!found_) return std::nullopt;
    found_->give_up = give_up;
    return found_->CancelJob();
  }
  std::string Describe() const override {
    return found_ ? found_->Describe() : std::string(core::Tr("принтер не выбран"_cp));
  }

 private:
  PrinterSources sources_;
  std::unique_ptr<PrinterPort> found_;
  std::chrono::steady_clock::time_point last_search_;
};

}  // namespace

std::string GivenUpReason() { return std::string(core::Tr("печать прервана"_cp)); }

void SetSystemPrinterSources(std::function<PrinterSources()> sources) { g_system_sources = std::move(sources); }

PrinterSources SystemPrinterSources() { return g_system_sources ? g_system_sources() : PrinterSources{}; }

std::unique_ptr<PrinterPort> ChoosePrinterPort(const PrinterSources& sources) {
  if (!sources.forced.empty()) {
    // The user's own choice is kept even while that printer is not there: the
    // dialog then says it is not connected.
    const bool is_path = sources.forced.find('/') != std::string::npos;
    auto port = is_path ? (sources.device ? sources.device(sources.forced, false) : nullptr)
                        : (sources.service ? sources.service(sources.forced, false, {}) : nullptr);
    if (port) return port;
  }
  if (auto port = ChooseOnce(sources, {})) return port;
  return std::make_unique<SearchingPrinterPort>(sources, false);
}

std::unique_ptr<PrinterPort> ChoosePrinterPort() { return ChoosePrinterPort(SystemPrinterSources()); }

std::unique_ptr<PrinterPort> ChoosePrinterPortWhenAsked(const PrinterSources& sources) {
  if (!sources.forced.empty()) return ChoosePrinterPort(sources);  // nothing is looked up for it
  return std::make_unique<SearchingPrinterPort>(sources, true);
}

}  // namespace platform
