#include "platform/printer_cups.h"

#include <cups/cups.h>  // types and prototypes only: the library is loaded at run time

#include <utility>

#include "core/cp866.h"
#include "platform/printer_sigpipe.h"
#include "platform/shared_library.h"

namespace platform {

namespace {

constexpr const char* kJobTitle = "TAVIK";
constexpr const char* kCupsLibrary = "libcups.so.2";

// The print service's client functions.  The library is loaded the first time
// a printer is looked for, not at start-up, and kept for the rest of the run;
// without it there is no destination at all.
struct Cups {
  bool loaded = false;
  decltype(&cupsGetOption) GetOption = nullptr;
  decltype(&cupsGetNamedDest) GetNamedDest = nullptr;
  decltype(&cupsFreeDests) FreeDests = nullptr;
  decltype(&cupsLastErrorString) LastErrorString = nullptr;
  decltype(&cupsCopyDestInfo) CopyDestInfo = nullptr;
  decltype(&cupsFreeDestInfo) FreeDestInfo = nullptr;
  decltype(&cupsCreateDestJob) CreateDestJob = nullptr;
  decltype(&cupsStartDestDocument) StartDestDocument = nullptr;
  decltype(&cupsWriteRequestData) WriteRequestData = nullptr;
  decltype(&cupsFinishDestDocument) FinishDestDocument = nullptr;
  decltype(&cupsCancelDestJob) CancelDestJob = nullptr;

  void Bind(SharedLibrary& library) {
#define TAVIK_RESOLVE(name) library.Resolve("cups" #name, name)
    loaded = library.loaded() && TAVIK_RESOLVE(GetOption) && TAVIK_RESOLVE(GetNamedDest) &&
             TAVIK_RESOLVE(FreeDests) && TAVIK_RESOLVE(LastErrorString) && TAVIK_RESOLVE(CopyDestInfo) &&
             TAVIK_RESOLVE(FreeDestInfo) && TAVIK_RESOLVE(CreateDestJob) && TAVIK_RESOLVE(StartDestDocument) &&
             TAVIK_RESOLVE(WriteRequestData) && TAVIK_RESOLVE(FinishDestDocument) && TAVIK_RESOLVE(CancelDestJob);
#undef TAVIK_RESOLVE
  }
};

const Cups& Library() { return LoadOnFirstUse<Cups>(kCupsLibrary); }

bool ReasonsSayOffLine(std::string_view reasons) {
  // A comma-separated list of keywords, each perhaps with -report, -warning or
  // -error after it ("offline-report", "paused").
  std::size_t start = 0;
  while (start <= reasons.size()) {
    std::size_t end = reasons.find(',', start);
    if (end == std::string_view::npos) end = reasons.size();
    std::string_view reason = reasons.substr(start, end - start);
    if (reason.find("offline") != std::string_view::npos || reason.find("paused") != std::string_view::npos)
      return true;
    start = end + 1;
  }
  return false;
}

std::string_view OptionOf(const cups_dest_t* dest, const char* name) {
  const char* value = Library().GetOption(name, dest->num_options, dest->options);
  return value ? std::string_view(value) : std::string_view();
}

// Null when there is no such destination, or no print service library.
cups_dest_t* FindDestination(const std::string& name) {
  const Cups& lib = Library();
  if (!lib.loaded) return nullptr;
  return lib.GetNamedDest(CUPS_HTTP_DEFAULT, name.empty() ? nullptr : name.c_str(), nullptr);
}

// The print service's last message, for the user.
std::string LastError() {
  const char* message = Library().LastErrorString();
  std::string out = std::string("служба печати: "_cp);
  out += (message && *message) ? core::Utf8ToCp866(message) : std::string("неизвестная ошибка"_cp);
  return out;
}

bool IppFailed(ipp_status_t status) { return status > IPP_STATUS_OK_CONFLICTING; }

}  // namespace

std::uint8_t CupsStatusByte(std::string_view printer_state, std::string_view accepting_jobs,
                            std::string_view state_reasons) {
  if (accepting_jobs == "false" || printer_state == "5" || ReasonsSayOffLine(state_reasons))
    return printer_bits::kOffLine;
  if (printer_state == "4") return printer_bits::kSelected;  // printing another job
  // Idle, or a destination that does not tell its state: the service queues
  // what it is sent.
  return printer_bits::kReady;
}

struct CupsPrinterPort::Job {
  cups_dest_t* dest = nullptr;
  cups_dinfo_t* info = nullptr;
  int id = 0;
};

CupsPrinterPort::CupsPrinterPort(std::string name) : name_(std::move(name)) {}

CupsPrinterPort::~CupsPrinterPort() {
  // A printout that was never ended prints what was sent.
  if (job_) EndJob();
}

bool CupsPrinterPort::DestinationExists(const std::string& name) {
  cups_dest_t* dest = FindDestination(name);
  if (!dest) return false;
  Library().FreeDests(1, dest);
  return true;
}

std::uint8_t CupsPrinterPort::Status() {
  cups_dest_t* dest = FindDestination(name_);
  if (!dest) return printer_bits::kOffLine;
  found_name_ = dest->name ? dest->name : "";
  std::uint8_t status = CupsStatusByte(OptionOf(dest, "printer-state"), OptionOf(dest, "printer-is-accepting-jobs"),
                                       OptionOf(dest, "printer-state-reasons"));
  Library().FreeDests(1, dest);
  return status;
}

std::optional<std::string> CupsPrinterPort::StartJob() {
  SigpipeGuard guard;
  job_ = std::make_unique<Job>();
  job_->dest = FindDestination(name_);
  if (!job_->dest) {
    job_.reset();
    if (!Library().loaded) return std::string("нет библиотеки службы печати "_cp) + kCupsLibrary;
    return std::string("нет такой очереди печати"_cp);
  }
  found_name_ = job_->dest->name ? job_->dest->name : "";
  job_->info = Library().CopyDestInfo(CUPS_HTTP_DEFAULT, job_->dest);
  if (!job_->info) {
    std::string reason = LastError();
    DropJob(false);
    return reason;
  }
  if (IppFailed(Library().CreateDestJob(CUPS_HTTP_DEFAULT, job_->dest, job_->info, &job_->id, kJobTitle, 0, nullptr))) {
    std::string reason = LastError();
    job_->id = 0;
    DropJob(false);
    return reason;
  }
  if (Library().StartDestDocument(CUPS_HTTP_DEFAULT, job_->dest, job_->info, job_->id, kJobTitle, CUPS_FORMAT_TEXT, 0,
                            nullptr, 1) != HTTP_STATUS_CONTINUE) {
    std::string reason = LastError();
    DropJob(true);
    return reason;
  }
  return std::nullopt;
}

void CupsPrinterPort::DropJob(bool cancel) {
  if (!job_) return;
  SigpipeGuard guard;
  // A printout that failed half-way is taken back rather than printed in part.
  if (cancel && job_->id > 0) Library().CancelDestJob(CUPS_HTTP_DEFAULT, job_->dest, job_->id);
  if (job_->info) Library().FreeDestInfo(job_->info);
  if (job_->dest) Library().FreeDests(1, job_->dest);
  job_.reset();
}

std::optional<std::string> CupsPrinterPort::SendLine(std::string_view line) {
  if (!job_) {
    if (auto reason = StartJob()) return reason;
  }
  // The print service takes plain text in UTF-8 with Unix line ends.
  std::string text = core::Cp866ToUtf8(line);
  text += '\n';
  SigpipeGuard guard;
  if (Library().WriteRequestData(CUPS_HTTP_DEFAULT, text.data(), text.size()) != HTTP_STATUS_CONTINUE) {
    std::string reason = LastError();
    DropJob(true);
    return reason;
  }
  return std::nullopt;
}

std::optional<std::string> CupsPrinterPort::EndJob() {
  if (!job_) return std::nullopt;
  SigpipeGuard guard;
  std::optional<std::string> reason;
  if (IppFailed(Library().FinishDestDocument(CUPS_HTTP_DEFAULT, job_->dest, job_->info))) reason = LastError();
  DropJob(false);
  return reason;
}

std::string CupsPrinterPort::Describe() const {
  const std::string& shown = found_name_.empty() ? name_ : found_name_;
  if (shown.empty()) return std::string("очередь печати по умолчанию"_cp);
  return std::string("очередь печати "_cp) + core::Utf8ToCp866(shown);
}

}  // namespace platform
