// The system's print service (CUPS) as a printer port.  The destination is
// looked up each time its state is asked for, so a queue that is stopped,
// resumed or made the default while the print dialog waits is seen at once.
// The lines go out as one plain-text job in UTF-8, streamed as they are sent.
// No call keeps the program waiting long: each has a time limit, and the
// port's give_up is asked every few hundredths of a second while it waits.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/printer/port.h"

namespace platform {

// The state of a destination from its IPP attributes as the print service
// reports them ("" when missing): printer-state 3 idle = ready, 4 processing
// = busy; stopped (5), not accepting jobs, a reason that says offline or
// paused = not selected.
PrinterStatus CupsPrinterStatus(std::string_view printer_state, std::string_view accepting_jobs,
                                std::string_view state_reasons);

// The print service as a printer source (PrinterSources::service): a port on
// the destination, null when `must_exist` and it does not exist now.
std::unique_ptr<PrinterPort> CupsPrinter(const std::string& name, bool must_exist,
                                         const std::function<bool()>& give_up);

class CupsPrinterPort : public PrinterPort {
 public:
  // name: a destination, or "" for the user's default (PRINTER, LPDEST,
  // lpoptions and the server's default, as the print service decides).
  explicit CupsPrinterPort(std::string name);
  ~CupsPrinterPort() override;
  CupsPrinterPort(const CupsPrinterPort&) = delete;
  CupsPrinterPort& operator=(const CupsPrinterPort&) = delete;

  // True when the destination exists now (as far as the service answers in
  // time, and give_up, when there is one, does not break it off).
  static bool DestinationExists(const std::string& name, const std::function<bool()>& give_up);

  PrinterStatus Status() override;
  std::optional<std::string> SendLine(std::string_view line) override;
  std::optional<std::string> EndJob() override;
  std::optional<std::string> CancelJob() override;
  std::string Describe() const override;

 private:
  struct Job;
  class Connection;
  class Worker;
  // Runs task on the worker thread; false when the user gave up first.
  bool Call(const std::function<void()>& task);
  // On the worker thread:
  std::optional<std::string> StartJob();
  std::optional<std::string> DoSendLine(std::string_view line);
  // Forgets the job: finished first (finish) or cancelled (cancel) when asked;
  // the reason when that failed.
  std::optional<std::string> DropJob(bool cancel, bool finish);
  void SetFoundName(std::string name);

  std::string name_;
  mutable std::mutex name_mutex_;
  std::string found_name_;  // the destination last seen, for messages
  std::atomic<bool> abort_{false};  // the call under way is to break off
  std::unique_ptr<Connection> connection_;
  std::unique_ptr<Job> job_;
  std::unique_ptr<Worker> worker_;
};

}  // namespace platform
