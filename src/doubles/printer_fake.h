// A printer port for tests: it answers a scripted sequence of states
// and keeps the lines it is sent.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/printer/port.h"

namespace doubles {

using namespace platform;

class FakePrinterPort : public PrinterPort {
 public:
  // Status answers one of `statuses` per query; the last one repeats.
  explicit FakePrinterPort(std::vector<PrinterStatus> statuses = {PrinterStatus::Ready});

  PrinterStatus Status() override;
  std::optional<std::string> SendLine(std::string_view line) override;
  std::optional<std::string> EndJob() override;
  std::optional<std::string> CancelJob() override;
  std::string Describe() const override;

  // SendLine of line number `line` (1-based) waits, as a printer that stops
  // taking data, until the user gives up (then fails with GivenUpReason) or
  // `limit` has passed (then fails with "принтер не принимает данные").
  void StallAt(std::size_t line, std::chrono::milliseconds limit);
  std::optional<std::string> cancel_failure;  // CancelJob fails with this

  // SendLine fails with `reason` at line number `line` (1-based); that line is
  // not kept.
  void FailAt(std::size_t line, std::string reason);
  // Called before each line is taken, with its number (1-based).
  std::function<void(std::size_t line)> before_line;

  std::string description = "test printer";
  std::optional<std::string> end_job_failure;  // EndJob fails with this

  std::size_t queries = 0;
  std::vector<std::string> lines;  // sent, in order
  int jobs_ended = 0;
  int jobs_cancelled = 0;
  std::chrono::steady_clock::time_point gave_up_at{};  // when a stalled line was given up

 private:
  std::vector<PrinterStatus> statuses_;
  std::size_t fail_at_ = 0;
  std::size_t stall_at_ = 0;
  std::chrono::milliseconds stall_limit_{0};
  std::string fail_reason_;
};

}  // namespace doubles
