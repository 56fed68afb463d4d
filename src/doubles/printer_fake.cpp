/*
 * Stands in for a printer: it plays back scripted states, keeps accepted lines and can fail or
 * stall at a chosen line. Tests read the outcome from its public counters and lines.
 */
#include "doubles/printer_fake.h"

#include <thread>
#include <utility>

#include "core/cp866.h"
#include "core/messages.h"

namespace doubles {

using namespace platform;

FakePrinterPort::FakePrinterPort(std::vector<PrinterStatus> statuses) : statuses_(std::move(statuses)) {
  // Status falls back to the last entry, so the list must never be empty.
  if (statuses_.empty()) statuses_.push_back(PrinterStatus::Ready);
}

PrinterStatus FakePrinterPort::Status() {
  // With states {A, B}, successive queries give A, B, B.
  std::size_t i = queries < statuses_.size() ? queries : statuses_.size() - 1;
  ++queries;
  return statuses_[i];
}

std::optional<std::string> FakePrinterPort::SendLine(std::string_view line) {
  // Only accepted lines are counted, so a refused line keeps its number and a retry meets the same
  // failure. The hook runs before the checks and can still arm one for this line.
  std::size_t number = lines.size() + 1;
  if (before_line) before_line(number);
  if (fail_at_ != 0 && number == fail_at_) return fail_reason_;
  if (stall_at_ != 0 && number == stall_at_) {
    const auto until = std::chrono::steady_clock::now() + stall_limit_;
    // Sleeps 5 ms between checks, so giving up ends the stall early.
    while (std::chrono::steady_clock::now() < until) {
      if (GivingUp()) {
        gave_up_at = std::chrono::steady_clock::now();
        return GivenUpReason();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::string(core::Tr("принтер не принимает данные"_cp));
  }
  lines.emplace_back(line);
  return std::nullopt;
}

std::optional<std::string> FakePrinterPort::EndJob() {
  ++jobs_ended;
  return end_job_failure;
}

std::optional<std::string> FakePrinterPort::CancelJob() {
  ++jobs_cancelled;
  return cancel_failure;
}

std::string FakePrinterPort::Describe() const { return description; }

void FakePrinterPort::StallAt(std::size_t line, std::chrono::milliseconds limit) {
  stall_at_ = line;
  stall_limit_ = limit;
}

void FakePrinterPort::FailAt(std::size_t line, std::string reason) {
  fail_at_ = line;
  fail_reason_ = std::move(reason);
}

}  // namespace doubles
