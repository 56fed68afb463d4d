// The output of batch mode while it is made: each calculation's text or JSON
// appended as soon as it has run, in pieces of about a megabyte.
#pragma once

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "batch/calculations.h"

namespace batch {

// The output while it is made: pieces of about a megabyte, so that it never
// needs twice its size to grow.
class Output {
 public:
  Output();
  std::string& text() { return pieces_.back(); }
  // Starts a new piece when the last one is full.
  void Grew();
  // Puts other's text after this one's.
  void Take(Output&& other);
  void WriteTo(std::ostream& out) const;
  // From now on the text goes out to `out` whenever more than `hold` bytes of
  // it are held (a stream's output as it is made); Flush sends the rest.  A
  // write that fails throws OutputFailed.
  void StreamTo(std::ostream& out, std::size_t hold);
  void Flush();
  // The bytes held.
  std::size_t Size() const { return held_ + pieces_.back().size(); }

 private:
  static constexpr std::size_t kPiece = 1 << 20;
  std::vector<std::string> pieces_;
  std::size_t held_ = 0;  // bytes in the pieces before the last
  std::ostream* sink_ = nullptr;
  std::size_t hold_ = 0;
};

// Standard output failed while a stream was written: errno of the write.
struct OutputFailed {
  int error = 0;
};

// While one lives, the long rows of a sweep are made by this thread itself
// (it is one of several threads already).
struct SequentialRows {
  SequentialRows();
  ~SequentialRows();
  SequentialRows(const SequentialRows&) = delete;
  SequentialRows& operator=(const SequentialRows&) = delete;
};

// The threads a long sweep or array is made on: the cores, at most 8, unless
// the edition has said how many it has (the web edition: one, the program has
// no threads there).
std::size_t WorkerThreads();
// Set once at start-up by an edition whose program cannot make as many
// threads as the machine has cores; 0 goes back to the cores.
void SetWorkerThreads(std::size_t threads);
// While one lives, WorkerThreads gives `threads` instead of the cores (a
// run's --threads), never more than the edition has said it can make.
class RunThreads {
 public:
  explicit RunThreads(std::size_t threads);
  ~RunThreads();
  RunThreads(const RunThreads&) = delete;
  RunThreads& operator=(const RunThreads&) = delete;

 private:
  std::size_t before_;
};
// Starts `count` threads into pool, each running a copy of body.
// When one cannot be started (the threads allowed used up, or no memory),
// stop() tells the ones started to finish soon, they are joined, and the run
// fails: BatchError, or std::bad_alloc.  Never leaves a thread unjoined.
void StartThreads(std::vector<std::thread>& pool, std::size_t count, const std::function<void()>& stop,
                  const std::function<void()>& body);

// A calculation's report (its results-file version, or a Touchstone file):
// in UTF-8 as the screen shows it, or in CP866 with CR LF.
void AppendText(Output& output, const Outcome& o, bool cp866);
// A calculation's JSON object, indented for its depth in the document.
void AppendJson(Output& output, const Outcome& o, int depth);
// The filter's response table as CSV.
std::string CsvOutput(const Outcome& filter);

}  // namespace batch
