// The system's print service (CUPS) as a printer port.  The destination is
// looked up each time its state is asked for, so a queue that is stopped,
// resumed or made the default while the print dialog waits is seen at once.
// The lines go out as one plain-text job in UTF-8, streamed as they are sent.
// No call keeps the program waiting long: each has a time limit, and the
// port's give_up is asked every few hundredths of a second while it waits.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/printer_port.h"

namespace platform {

// The status byte of a destination from its IPP attributes as the print
// service reports them ("" when missing): printer-state 3 idle = ready,
// 4 processing = busy; stopped (5), not accepting jobs, a reason that says
// offline or paused = not selected.
std::uint8_t CupsStatusByte(std::string_view printer_state, std::string_view accepting_jobs,
                            std::string_view state_reasons);

class CupsPrinterPort : public PrinterPort {
 public:
  // name: a destination, or "" for the user's default (PRINTER, LPDEST,
  // lpoptions and the server's default, as the print service decides).
  explicit CupsPrinterPort(std::string name);
  ~CupsPrinterPort() override;
  CupsPrinterPort(const CupsPrinterPort&) = delete;
  CupsPrinterPort& operator=(const CupsPrinterPort&) = delete;

  // True when the destination exists now.
  static bool DestinationExists(const std::string& name);

  std::uint8_t Status() override;
  std::optional<std::string> SendLine(std::string_view line) override;
  std::optional<std::string> EndJob() override;
  std::optional<std::string> CancelJob() override;
  std::string Describe() const override;

 private:
  struct Job;
  class Connection;
  std::optional<std::string> StartJob();
  // Forgets the job, cancelling it first when asked; the reason when the
  // cancel failed.
  std::optional<std::string> DropJob(bool cancel);

  std::string name_;
  std::string found_name_;  // the destination last seen, for messages
  std::unique_ptr<Connection> connection_;
  std::unique_ptr<Job> job_;
};

}  // namespace platform
