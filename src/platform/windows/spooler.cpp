/*
 * Prints lines of text through the Windows print spooler and turns its status bits into a
 * PrinterStatus. The first Open loads the library, finds the printer and keeps it open between
 * jobs. The first SendLine begins a job, later ones add to it, and EndJob or CancelJob finishes
 * it; a failed write aborts it. Failures of these calls come back as text for the user, an empty
 * optional meaning success.
 */
#include "platform/windows/spooler.h"

#include <windows.h>
#include <winspool.h>

#include <optional>
#include <string>
#include <vector>

#include "core/cp866.h"

namespace platform {

namespace {

// The spooler's functions, from winspool.drv loaded when the user first
// prints: a program that never prints (batch mode) starts without it.
struct Spooler {
  decltype(&::GetDefaultPrinterW) GetDefaultPrinterW = nullptr;
  decltype(&::OpenPrinterW) OpenPrinterW = nullptr;
  decltype(&::ClosePrinter) ClosePrinter = nullptr;
  decltype(&::GetPrinterW) GetPrinterW = nullptr;
  decltype(&::StartDocPrinterW) StartDocPrinterW = nullptr;
  decltype(&::StartPagePrinter) StartPagePrinter = nullptr;
  decltype(&::WritePrinter) WritePrinter = nullptr;
  decltype(&::EndPagePrinter) EndPagePrinter = nullptr;
  decltype(&::EndDocPrinter) EndDocPrinter = nullptr;
  decltype(&::AbortPrinter) AbortPrinter = nullptr;
  // True only when every function above was found, so users of the table need no null checks.
  bool loaded = false;
};

template <typename Function>
bool Load(HMODULE library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
  return function != nullptr;
}

// The spooler, or nullptr when the system has none.
const Spooler* TheSpooler() {
  // Filled once per process, and a failure is kept too: loading is not tried again. The library is
  // not freed, since the pointers lead into it.
  static const Spooler spooler = [] {
    Spooler s;
    const HMODULE library = LoadLibraryW(L"winspool.drv");
    if (library == nullptr) return s;
    s.loaded = Load(library, "GetDefaultPrinterW", s.GetDefaultPrinterW) &&
               Load(library, "OpenPrinterW", s.OpenPrinterW) && Load(library, "ClosePrinter", s.ClosePrinter) &&
               Load(library, "GetPrinterW", s.GetPrinterW) && Load(library, "StartDocPrinterW", s.StartDocPrinterW) &&
               Load(library, "StartPagePrinter", s.StartPagePrinter) && Load(library, "WritePrinter", s.WritePrinter) &&
               Load(library, "EndPagePrinter", s.EndPagePrinter) && Load(library, "EndDocPrinter", s.EndDocPrinter) &&
               Load(library, "AbortPrinter", s.AbortPrinter);
    return s;
  }();
  return spooler.loaded ? &spooler : nullptr;
}

// Asks for the length first, then converts. The size passed leaves out the closing zero, so the
// result holds none. An empty string returns early because the system call refuses a length of 0.
std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), length);
  return out;
}

// The way back from Wide, with the same two steps and the same early return.
std::string Utf8(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
  if (length > 0)
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), length, nullptr, nullptr);
  return out;
}

// The printer a name stands for now: itself, or for "" the user's default
// (none when there is no default printer).
std::optional<std::wstring> PrinterName(const Spooler& spooler, const std::string& name) {
  if (!name.empty()) return Wide(name);
  DWORD size = 0;
  // Without a buffer the call fails but sets size, closing zero included: 6 for a name of five
  // letters. found is made that long and later cut back to 5.
  spooler.GetDefaultPrinterW(nullptr, &size);
  if (size == 0) return std::nullopt;
  std::wstring found(size, L'\0');
  if (!spooler.GetDefaultPrinterW(found.data(), &size)) return std::nullopt;
  found.resize(wcslen(found.c_str()));
  return found;
}

// The reason of a failed spooler call, in the user's words (CP866).
std::string Failure(std::string_view what) { return std::string(what) + " (" + std::to_string(GetLastError()) + ")"; }

// One printer with at most one job on it. in_job_ is set only while printer_ is open: SendLine
// opens it before beginning a job, and Status closes it only outside a job.
class SpoolerPrinterPort : public PrinterPort {
 public:
  explicit SpoolerPrinterPort(std::string name) : name_(std::move(name)) {}
  ~SpoolerPrinterPort() override {
    if (printer_ != nullptr) {
      if (in_job_) spooler_->AbortPrinter(printer_);  // a printout never ended is not printed half
      spooler_->ClosePrinter(printer_);
    }
  }
  // The destructor closes the handle, so a copy would close it a second time.
  SpoolerPrinterPort(const SpoolerPrinterPort&) = delete;
  SpoolerPrinterPort& operator=(const SpoolerPrinterPort&) = delete;

  // The printer open now, or its name looked up and opened afresh.
  bool Open() {
    // An open handle is kept, so a new default printer is taken up only after Status has closed
    // the old one.
    if (printer_ != nullptr) return true;
    if (spooler_ == nullptr) spooler_ = TheSpooler();
    if (spooler_ == nullptr) return false;
    const auto name = PrinterName(*spooler_, name_);
    if (!name) return false;
    // Set before the opening is tried, so Describe can name a printer that could not be opened.
    found_ = *name;
    HANDLE printer = nullptr;
    if (!spooler_->OpenPrinterW(found_.data(), &printer, nullptr)) return false;
    printer_ = printer;
    return true;
  }

  PrinterStatus Status() override {
    if (in_job_) return PrinterStatus::Ready;  // the spooler takes the job's lines
    if (!Open()) return PrinterStatus::NotSelected;
    // The first call only tells how large a buffer the structure needs together with its strings,
    // which lie behind it.
    DWORD size = 0;
    spooler_->GetPrinterW(printer_, 2, nullptr, 0, &size);
    std::vector<BYTE> buffer(size > 0 ? size : 1);
    if (size == 0 || !spooler_->GetPrinterW(printer_, 2, buffer.data(), size, &size)) {
      // Gone meanwhile: looked up afresh on the next query.
      spooler_->ClosePrinter(printer_);
      printer_ = nullptr;
      return PrinterStatus::NotSelected;
    }
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
    return SpoolerPrinterStatus(info->Status);
  }

  // The first line opens the printer and begins the job with its single page; in_job_ is set only
  // once the spooler has accepted the job. After a failed write the next line begins a new one.
  std::optional<std::string> SendLine(std::string_view line) override {
    if (!in_job_) {
      if (!Open()) return std::string("принтер не найден"_cp);
      // Arrays rather than literals, because DOC_INFO_1W takes pointers to writable text.
      wchar_t document[] = L"TAVIK";
      // RAW sends the bytes on as they are, without rendering them.
      wchar_t datatype[] = L"RAW";
      DOC_INFO_1W info{document, nullptr, datatype};
      if (spooler_->StartDocPrinterW(printer_, 1, reinterpret_cast<BYTE*>(&info)) == 0)
        return Failure("не удалось начать печать"_cp);
      in_job_ = true;
      spooler_->StartPagePrinter(printer_);
    }
    std::string bytes(line);
    bytes += "\r\n";
    DWORD written = 0;
    // Fewer bytes written than given counts as a failure too.
    if (!spooler_->WritePrinter(printer_, bytes.data(), static_cast<DWORD>(bytes.size()), &written) ||
        written != bytes.size()) {
      // Taken before AbortPrinter, which could change the last error that Failure reads.
      std::string reason = Failure("принтер не принимает данные"_cp);
      spooler_->AbortPrinter(printer_);
      in_job_ = false;
      return reason;
    }
    return std::nullopt;
  }

  // in_job_ is cleared first, so even a failed end leaves no job and the next line begins another.
  // Without a job this does nothing and reports success.
  std::optional<std::string> EndJob() override {
    if (!in_job_) return std::nullopt;
    in_job_ = false;
    spooler_->EndPagePrinter(printer_);
    if (!spooler_->EndDocPrinter(printer_)) return Failure("не удалось закончить печать"_cp);
    return std::nullopt;
  }

  // Drops the job instead of printing it; the flag is handled as in EndJob.
  std::optional<std::string> CancelJob() override {
    if (!in_job_) return std::nullopt;
    in_job_ = false;
    if (!spooler_->AbortPrinter(printer_)) return Failure("не удалось отменить печать"_cp);
    return std::nullopt;
  }

  // Prefers the name last looked up, which shows the real name of a default printer. Before any
  // lookup the given name serves.
  std::string Describe() const override {
    const std::string shown = !found_.empty() ? Utf8(found_) : name_;
    if (shown.empty()) return std::string("принтер по умолчанию"_cp);
    return std::string("принтер "_cp) + core::Utf8ToCp866(shown);
  }

 private:
  std::string name_;
  std::wstring found_;                // the printer last opened, for messages
  const Spooler* spooler_ = nullptr;  // loaded by the first Open
  HANDLE printer_ = nullptr;
  bool in_job_ = false;
};

}  // namespace

// The order decides when bits of both kinds are set: paused and out of paper together gives
// NotSelected. Zero, or a bit in neither list such as manual feed, gives Ready.
PrinterStatus SpoolerPrinterStatus(std::uint32_t status) {
  constexpr std::uint32_t kNotSelected = PRINTER_STATUS_PAUSED | PRINTER_STATUS_OFFLINE | PRINTER_STATUS_ERROR |
                                         PRINTER_STATUS_NOT_AVAILABLE | PRINTER_STATUS_PENDING_DELETION |
                                         PRINTER_STATUS_SERVER_UNKNOWN | PRINTER_STATUS_DOOR_OPEN;
  constexpr std::uint32_t kBusy = PRINTER_STATUS_PAPER_OUT | PRINTER_STATUS_PAPER_JAM | PRINTER_STATUS_PAPER_PROBLEM |
                                  PRINTER_STATUS_USER_INTERVENTION | PRINTER_STATUS_BUSY | PRINTER_STATUS_PRINTING |
                                  PRINTER_STATUS_OUTPUT_BIN_FULL | PRINTER_STATUS_NO_TONER |
                                  PRINTER_STATUS_OUT_OF_MEMORY | PRINTER_STATUS_INITIALIZING |
                                  PRINTER_STATUS_WARMING_UP | PRINTER_STATUS_PAGE_PUNT;
  if (status & kNotSelected) return PrinterStatus::NotSelected;
  if (status & kBusy) return PrinterStatus::Busy;
  return PrinterStatus::Ready;
}

// With must_exist the printer is opened at once, and nullptr says that this failed. Otherwise the
// first Status or SendLine opens it, and a missing printer shows only there.
std::unique_ptr<PrinterPort> SpoolerPrinter(const std::string& name, bool must_exist,
                                            const std::function<bool()>& give_up) {
  auto port = std::make_unique<SpoolerPrinterPort>(name);
  port->give_up = give_up;
  if (must_exist && !port->Open()) return nullptr;
  return port;
}

}  // namespace platform
