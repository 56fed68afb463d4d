// The files a batch run writes besides its output (--plot, --spice): each
// written to a temporary file beside its name and put in place only when the
// whole run succeeded.
#pragma once

#include <optional>
#include <string>

#include "batch/calculations.h"
#include "batch/run_options.h"

namespace batch {

class PendingFile {
 public:
  explicit PendingFile(std::string option) : option_(std::move(option)) {}
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  ~PendingFile();

  // The temporary file to write for name; a folder, a FIFO or a device of that
  // name is left alone and told (BatchError).
  const std::string& Begin(const std::string& name);
  // Refuses the run: what could not be written into the temporary file.
  [[noreturn]] void Fail(const std::string& what) const;
  // Puts the file in place; the reason (UTF-8) when that fails.
  std::optional<std::string> Publish();

 private:
  std::string option_;
  std::string temp_;
  std::string name_;
};

// Draws the filter's response plot as the program shows it and saves it.
void SavePlot(PendingFile& file, const Options& options, const Outcome& filter);
// Writes the filter's netlist.
void SaveNetlist(PendingFile& file, const Options& options, const Outcome& filter);

}  // namespace batch
