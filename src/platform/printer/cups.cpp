#include "platform/printer/cups.h"

#include <cups/cups.h>  // types and prototypes only: the library is loaded at run time

#include <sys/socket.h>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include "core/text_file.h"

#include "core/cp866.h"
#include "core/messages.h"
#include "core/shared_library.h"
#include "platform/printer/sigpipe.h"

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
  decltype(&cupsLastError) LastError = nullptr;
  decltype(&cupsServer) Server = nullptr;
  decltype(&cupsEncryption) Encryption = nullptr;
  decltype(&ippPort) IppPort = nullptr;
  decltype(&httpConnect2) Connect2 = nullptr;
  decltype(&httpClose) Close = nullptr;
  decltype(&httpSetTimeout) SetTimeout = nullptr;
  decltype(&httpError) Error = nullptr;

  void Bind(core::SharedLibrary& library) {
#define TAVIK_RESOLVE(name) library.Resolve("cups" #name, name)
    loaded = library.loaded() && TAVIK_RESOLVE(GetOption) && TAVIK_RESOLVE(GetNamedDest) && TAVIK_RESOLVE(FreeDests) &&
             TAVIK_RESOLVE(LastErrorString) && TAVIK_RESOLVE(CopyDestInfo) && TAVIK_RESOLVE(FreeDestInfo) &&
             TAVIK_RESOLVE(CreateDestJob) && TAVIK_RESOLVE(StartDestDocument) && TAVIK_RESOLVE(WriteRequestData) &&
             TAVIK_RESOLVE(FinishDestDocument) && TAVIK_RESOLVE(CancelDestJob) && TAVIK_RESOLVE(LastError) &&
             TAVIK_RESOLVE(Server) && TAVIK_RESOLVE(Encryption) && library.Resolve("ippPort", IppPort) &&
             library.Resolve("httpConnect2", Connect2) && library.Resolve("httpClose", Close) &&
             library.Resolve("httpSetTimeout", SetTimeout) && library.Resolve("httpError", Error);
#undef TAVIK_RESOLVE
  }
};

const Cups& Library() { return core::LoadOnFirstUse<Cups>(kCupsLibrary); }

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

bool IppFailed(ipp_status_t status) { return status > IPP_STATUS_OK_CONFLICTING; }

}  // namespace

// Every call into the print service goes over a connection of our own with a
// short socket timeout: while a call waits, the timeout callback is asked
// every kPoll whether to go on -- not when the user gives up, nor past the
// call's time limit.  A connection whose call was broken off is closed and
// the next call opens a new one.
class CupsPrinterPort::Connection {
 public:
  static constexpr double kPoll = 0.03;  // seconds between looks at the keys

  explicit Connection(CupsPrinterPort& port) : port_(port) {}
  ~Connection() { Drop(); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Starts a call with its time limit; the connection, or null when the
  // service cannot be reached in time (reason() tells why).
  http_t* Begin(std::chrono::milliseconds limit) {
    gave_up_ = timed_out_ = false;
    deadline_ = std::chrono::steady_clock::now() + limit;
    if (http_ != nullptr) return http_;
    const Cups& lib = Library();
    if (!lib.loaded) return nullptr;
    // Connecting is tried in short steps, so that keys are looked at between them.
    while (http_ == nullptr) {
      int cancel = 0;
      const auto tried = std::chrono::steady_clock::now();
      http_ = lib.Connect2(lib.Server(), lib.IppPort(), nullptr, AF_UNSPEC, lib.Encryption(), 1, 100, &cancel);
      if (http_ != nullptr) break;
      connect_error_ = errno;
      // Refused, or no such socket: no service there, nothing to wait for.
      // Only an attempt that ran out of its time is tried again.
      if (std::chrono::steady_clock::now() - tried < std::chrono::milliseconds(90)) return nullptr;
      if (!GoOn()) return nullptr;
    }
    lib.SetTimeout(http_, kPoll, &Connection::Wait, this);
    return http_;
  }

  // After a call: a call broken off leaves the connection in no known state.
  void End(bool failed) {
    if (failed && (gave_up_ || timed_out_)) Drop();
  }

  void Drop() {
    if (http_ != nullptr) Library().Close(http_);
    http_ = nullptr;
  }

  bool gave_up() const { return gave_up_; }
  bool timed_out() const { return timed_out_; }

  // Why the last call failed, in the user's words.
  std::string Reason() const {
    if (gave_up_) return GivenUpReason();
    const std::string prefix = std::string(core::Tr("служба печати: "_cp));
    if (timed_out_) return prefix + std::string(core::Tr("нет ответа"_cp));
    const Cups& lib = Library();
    if (http_ == nullptr && connect_error_ != 0)
      return prefix + std::string(core::Tr("нет связи: "_cp)) + core::DescribeError(connect_error_);
    // A broken connection leaves the service's last answer as it was
    // ("successful-ok"): the connection's own error says what happened.
    if (IppFailed(lib.LastError())) {
      const char* message = lib.LastErrorString();
      if (message && *message) return prefix + core::Utf8ToCp866(message);
    }
    if (http_ != nullptr && lib.Error(http_) != 0)
      return prefix + std::string(core::Tr("связь прервана: "_cp)) + core::DescribeError(lib.Error(http_));
    return prefix + std::string(core::Tr("связь прервана"_cp));
  }

 private:
  // On the worker: the flag the waiting thread sets when the user gives up.
  bool GoOn() {
    if (port_.abort_.load()) {
      gave_up_ = true;
      return false;
    }
    if (std::chrono::steady_clock::now() >= deadline_) {
      timed_out_ = true;
      return false;
    }
    return true;
  }

  static int Wait(http_t*, void* self) { return static_cast<Connection*>(self)->GoOn() ? 1 : 0; }

  CupsPrinterPort& port_;
  http_t* http_ = nullptr;
  int connect_error_ = 0;
  bool gave_up_ = false, timed_out_ = false;
  std::chrono::steady_clock::time_point deadline_{};
};

// The thread every call into the print service runs on.  The calling
// thread waits for it in short slices and looks at the user's keys between
// them, so that giving up is answered at once, whatever the library is
// waiting for (some of its waits, such as the second it gives a server to
// say "100 Continue", do not ask the timeout callback).  A call given up is
// told to break off and finishes on its own; the next call waits for it.
class CupsPrinterPort::Worker {
 public:
  Worker() : thread_([this] { Loop(); }) {}
  ~Worker() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  void Start(std::function<void()> task) {
    std::lock_guard<std::mutex> lock(mutex_);
    task_ = std::move(task);
    busy_ = true;
    changed_.notify_all();
  }

  // Waits until the worker is idle; false as soon as stop() says so
  // (asked every slice).
  bool WaitIdle(const std::function<bool()>& stop) {
    std::unique_lock<std::mutex> lock(mutex_);
    while (busy_) {
      if (changed_.wait_for(lock, std::chrono::milliseconds(20), [this] { return !busy_; })) break;
      lock.unlock();
      const bool stopping = stop && stop();
      lock.lock();
      if (stopping && busy_) return false;
    }
    return true;
  }

 private:
  void Loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
      changed_.wait(lock, [this] { return quit_ || busy_; });
      if (busy_) {
        auto task = std::move(task_);
        lock.unlock();
        {
          SigpipeGuard guard;  // the signal mask is the thread's own
          task();
        }
        lock.lock();
        busy_ = false;
        changed_.notify_all();
        continue;
      }
      if (quit_) return;
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::function<void()> task_;
  bool busy_ = false, quit_ = false;
  std::thread thread_;
};

bool CupsPrinterPort::Call(const std::function<void()>& task) {
  const auto stop = [this] { return GivingUp(); };
  if (!worker_->WaitIdle(stop)) return false;  // a call given up before still finishing
  abort_ = false;
  worker_->Start(task);
  if (worker_->WaitIdle(stop)) return true;
  abort_ = true;  // it breaks off at its next wait
  return false;
}

namespace {

// How long one call may keep the program waiting at most.
constexpr std::chrono::milliseconds kStatusLimit{5000};
constexpr std::chrono::milliseconds kCallLimit{20000};

std::string_view OptionOf(const cups_dest_t* dest, const char* name) {
  const char* value = Library().GetOption(name, dest->num_options, dest->options);
  return value ? std::string_view(value) : std::string_view();
}

// Null when there is no such destination, no print service library, or no
// answer in time.
cups_dest_t* FindDestination(http_t* http, const std::string& name) {
  const Cups& lib = Library();
  if (!lib.loaded || http == nullptr) return nullptr;
  return lib.GetNamedDest(http, name.empty() ? nullptr : name.c_str(), nullptr);
}

}  // namespace

PrinterStatus CupsPrinterStatus(std::string_view printer_state, std::string_view accepting_jobs,
                                std::string_view state_reasons) {
  if (accepting_jobs == "false" || printer_state == "5" || ReasonsSayOffLine(state_reasons))
    return PrinterStatus::NotSelected;
  if (printer_state == "4") return PrinterStatus::Busy;  // printing another job
  // Idle, or a destination that does not tell its state: the service queues
  // what it is sent.
  return PrinterStatus::Ready;
}

std::unique_ptr<PrinterPort> CupsPrinter(const std::string& name, bool must_exist,
                                         const std::function<bool()>& give_up) {
  if (must_exist && !CupsPrinterPort::DestinationExists(name, give_up)) return nullptr;
  return std::make_unique<CupsPrinterPort>(name);
}

struct CupsPrinterPort::Job {
  cups_dest_t* dest = nullptr;
  cups_dinfo_t* info = nullptr;
  int id = 0;
};

CupsPrinterPort::CupsPrinterPort(std::string name)
    : name_(std::move(name)), connection_(std::make_unique<Connection>(*this)), worker_(std::make_unique<Worker>()) {}

CupsPrinterPort::~CupsPrinterPort() {
  // A call given up finishes first (it breaks off at its next wait); a
  // printout that was never ended prints what was sent.
  give_up = nullptr;
  worker_->WaitIdle({});
  if (job_) Call([this] { DropJob(false, /*finish=*/true); });
  worker_->WaitIdle({});
  worker_.reset();  // before the connection it uses
}

bool CupsPrinterPort::DestinationExists(const std::string& name, const std::function<bool()>& give_up) {
  // The probe waits for its worker when it goes, also after a give-up.
  CupsPrinterPort probe(name);
  probe.give_up = give_up;
  const auto exists = std::make_shared<bool>(false);
  Connection* connection = probe.connection_.get();
  if (!probe.Call([connection, exists, name] {
        cups_dest_t* dest = FindDestination(connection->Begin(kStatusLimit), name);
        connection->End(dest == nullptr);
        *exists = dest != nullptr;
        if (dest) Library().FreeDests(1, dest);
      }))
    return false;
  return *exists;
}

PrinterStatus CupsPrinterPort::Status() {
  const auto status = std::make_shared<PrinterStatus>(PrinterStatus::NotSelected);
  if (!Call([this, status] {
        cups_dest_t* dest = FindDestination(connection_->Begin(kStatusLimit), name_);
        connection_->End(dest == nullptr);
        if (!dest) return;
        SetFoundName(dest->name ? dest->name : "");
        *status = CupsPrinterStatus(OptionOf(dest, "printer-state"), OptionOf(dest, "printer-is-accepting-jobs"),
                                    OptionOf(dest, "printer-state-reasons"));
        Library().FreeDests(1, dest);
      }))
    return PrinterStatus::NotSelected;
  return *status;
}

void CupsPrinterPort::SetFoundName(std::string name) {
  std::lock_guard<std::mutex> lock(name_mutex_);
  found_name_ = std::move(name);
}

std::optional<std::string> CupsPrinterPort::StartJob() {
  const Cups& lib = Library();
  if (!lib.loaded) return std::string(core::Tr("нет библиотеки службы печати "_cp)) + kCupsLibrary;
  job_ = std::make_unique<Job>();
  http_t* http = connection_->Begin(kCallLimit);
  job_->dest = FindDestination(http, name_);
  if (!job_->dest) {
    std::string reason = http == nullptr || connection_->gave_up()
                             ? connection_->Reason()
                             : std::string(core::Tr("нет такой очереди печати"_cp));
    connection_->End(true);
    job_.reset();
    return reason;
  }
  SetFoundName(job_->dest->name ? job_->dest->name : "");
  job_->info = lib.CopyDestInfo(connection_->Begin(kCallLimit), job_->dest);
  if (!job_->info) {
    std::string reason = connection_->Reason();
    connection_->End(true);
    DropJob(false, false);
    return reason;
  }
  http = connection_->Begin(kCallLimit);
  if (IppFailed(lib.CreateDestJob(http, job_->dest, job_->info, &job_->id, kJobTitle, 0, nullptr))) {
    std::string reason = connection_->Reason();
    const bool given_up = connection_->gave_up();
    // A job may have been made before the answer was lost.
    connection_->End(true);
    if (!given_up || job_->id <= 0) DropJob(job_->id > 0, false);
    return reason;
  }
  http = connection_->Begin(kCallLimit);
  if (lib.StartDestDocument(http, job_->dest, job_->info, job_->id, kJobTitle, CUPS_FORMAT_TEXT, 0, nullptr, 1) !=
      HTTP_STATUS_CONTINUE) {
    std::string reason = connection_->Reason();
    const bool given_up = connection_->gave_up();
    connection_->End(true);
    if (!given_up) DropJob(true, false);
    return reason;
  }
  return std::nullopt;
}

std::optional<std::string> CupsPrinterPort::DropJob(bool cancel, bool finish) {
  if (!job_) return std::nullopt;
  const Cups& lib = Library();
  std::optional<std::string> failure;
  if (finish) {
    http_t* http = connection_->Begin(kCallLimit);
    if (IppFailed(lib.FinishDestDocument(http, job_->dest, job_->info))) {
      failure = connection_->Reason();
      const bool given_up = connection_->gave_up();
      connection_->End(true);
      if (given_up) return failure;  // kept for CancelJob
      cancel = true;
    }
  }
  // A printout that failed half-way or was given up is taken back rather than
  // printed in part.  The document under way is on the old connection, which
  // is closed; the cancel goes over a new one, with its own time limit.
  if (cancel && job_->id > 0) {
    connection_->Drop();
    http_t* http = connection_->Begin(kStatusLimit);
    if (http == nullptr || IppFailed(lib.CancelDestJob(http, job_->dest, job_->id))) {
      if (!finish)
        failure = connection_->gave_up() || connection_->timed_out()
                      ? std::string(core::Tr("служба печати не ответила на отмену"_cp))
                      : connection_->Reason();
      connection_->End(true);
    }
  }
  if (job_->info) lib.FreeDestInfo(job_->info);
  if (job_->dest) lib.FreeDests(1, job_->dest);
  job_.reset();
  return failure;
}

// A call given up goes on on the worker after its caller has returned: what
// it takes and gives is its own, never the caller's locals.
using Outcome = std::shared_ptr<std::optional<std::string>>;

std::optional<std::string> CupsPrinterPort::SendLine(std::string_view line) {
  const Outcome failure = std::make_shared<std::optional<std::string>>();
  if (!Call([this, failure, text = std::string(line)] { *failure = DoSendLine(text); })) return GivenUpReason();
  return *failure;
}

std::optional<std::string> CupsPrinterPort::DoSendLine(std::string_view line) {
  if (!job_) {
    if (auto reason = StartJob()) return reason;
  }
  // The print service takes plain text in UTF-8 with Unix line ends.
  std::string text = core::Cp866ToUtf8(line);
  text += '\n';
  http_t* http = connection_->Begin(kCallLimit);
  if (Library().WriteRequestData(http, text.data(), text.size()) != HTTP_STATUS_CONTINUE) {
    std::string reason = connection_->Reason();
    const bool given_up = connection_->gave_up();
    connection_->End(true);
    if (!given_up) DropJob(true, false);  // given up: kept for CancelJob
    return reason;
  }
  return std::nullopt;
}

std::optional<std::string> CupsPrinterPort::EndJob() {
  const Outcome failure = std::make_shared<std::optional<std::string>>();
  if (!Call([this, failure] { *failure = DropJob(false, /*finish=*/true); })) return GivenUpReason();
  return *failure;
}

std::optional<std::string> CupsPrinterPort::CancelJob() {
  const Outcome failure = std::make_shared<std::optional<std::string>>();
  if (!Call([this, failure] { *failure = DropJob(true, false); }))
    return std::string(core::Tr("служба печати не ответила на отмену"_cp));
  return *failure;
}

std::string CupsPrinterPort::Describe() const {
  std::string found;
  {
    std::lock_guard<std::mutex> lock(name_mutex_);
    found = found_name_;
  }
  const std::string& shown = found.empty() ? name_ : found;
  if (shown.empty()) return std::string(core::Tr("очередь печати по умолчанию"_cp));
  return std::string(core::Tr("очередь печати "_cp)) + core::Utf8ToCp866(shown);
}

}  // namespace platform
