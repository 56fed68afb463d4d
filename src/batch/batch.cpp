#include "batch/batch.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <iostream>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "batch/calculations.h"
#include "batch/document.h"
#include "batch/memory_reserve.h"
#include "batch/output.h"
#include "batch/output_files.h"
#include "batch/run_options.h"
#include "batch/transistors.h"
#include "core/cp866.h"
#include "core/messages.h"
#include "core/text_file.h"

namespace batch {

namespace {

// The output that could not be written: a reader that has gone (a pipe into
// head) ends the output there; the rest is not written, and the files beside
// it are not put in place.
int WriteFailed(std::ostream& err) {
  if (errno == EPIPE)
    err << kProgram << "cannot write the output: standard output was closed before its end\n";
  else
    err << kProgram << "cannot write the output" << (errno != 0 ? std::string(": ") + std::strerror(errno) : "")
        << "\n";
  return kDocumentFailed;
}

// A stream that failed part of the way: the output of the calculations
// before the failure goes out still.  False when that write failed (told).
bool FlushStream(Output& output, bool streamed, std::ostream& err) {
  if (!streamed) return true;
  try {
    output.Flush();
    return true;
  } catch (const OutputFailed& failed) {
    errno = failed.error;
    WriteFailed(err);
    return false;
  }
}

// A usage error found in the document: told as one, exit code 2.
struct UsageError : BatchError {
  using BatchError::BatchError;
};

// Up to this much of a document is read before its calculations start: a
// document that ends within it is checked whole first, and its output is
// held until every calculation has run, so that a failure leaves no output
// at all.  A longer one is a stream: each calculation runs as it is read and
// its output goes out in document order as soon as it and all before it are
// done (gathered into writes of kStreamHold).
constexpr std::size_t kWholeDocument = 1u << 20;
constexpr std::size_t kStreamHold = 64u << 10;
// The calculations in flight at once, for each thread.
constexpr std::size_t kWindowPerThread = 16;
// The calculations a thread takes at once at first (fewer in a short
// document, so that every thread has some); a chunk that ran in less than
// kShortChunk makes the next twice as long, up to kLongestChunk, so that
// short calculations are not spent handing chunks between threads.
constexpr std::size_t kChunk = 8;
constexpr std::size_t kLongestChunk = 256;
constexpr std::chrono::microseconds kShortChunk{500};
// The finished output that may wait for an earlier calculation.
constexpr std::size_t kHeldOutput = 32u << 20;

// What one calculation gave, or how it failed.
struct Done {
  Output text;
  std::optional<Outcome> filter;
  std::exception_ptr failure;
};

// The calculations of a run in document order: a few consecutive ones at a
// time (a chunk) run on a thread of the run's one pool (or here, with one
// thread), and their output is put after that of those before them as soon
// as they are all done.  At most a window of chunks is in flight, and no
// thread starts one while more than kHeldOutput of finished output waits for
// an earlier chunk; a new calculation waits for room.  The first that failed,
// in document order, is rethrown by Add or Finish, after the output of every
// calculation before it.
class Calculations {
 public:
  using Run = std::function<void(ReadItem&&, std::size_t index, Done&)>;
  // chunk: the calculations a thread takes at once at first; longest: at most.
  Calculations(std::size_t threads, std::size_t chunk, std::size_t longest, Run run, Output& output, bool keep_filter)
      : threads_(threads),
        chunk_(chunk),
        longest_(std::max(chunk, longest)),
        run_(std::move(run)),
        output_(output),
        keep_filter_(keep_filter) {}
  ~Calculations() { Stop(); }
  Calculations(const Calculations&) = delete;
  Calculations& operator=(const Calculations&) = delete;

  // The next calculation of the document.
  void Add(ReadItem&& calculation) {
    if (!open_) {
      open_ = std::make_unique<Slot>();
      open_->first = added_;
      if (chunk_ < longest_ && short_chunk_.exchange(false, std::memory_order_relaxed))
        chunk_ = std::min(2 * chunk_, longest_);
    }
    open_->calculations.push_back(std::move(calculation));
    ++added_;
    if (open_->calculations.size() >= chunk_) Submit();
  }

  // Waits for every calculation and puts its output in place.
  void Finish() {
    Drain();
    Stop();
  }

  // Runs the calculations added so far and puts their output in place
  // (nothing more once a failure has been told).
  void Drain() {
    if (failed_) return;
    if (open_) Submit();
    while (true) {
      {
        std::unique_lock lock(mutex_);
        if (window_.empty()) break;
        waiting_ = true;
        room_.wait(lock, [&] { return window_.front()->finished; });
        waiting_ = false;
      }
      PutDone();
    }
  }

  std::optional<Outcome>& filter() { return filter_; }

 private:
  struct Slot {
    std::vector<ReadItem> calculations;  // consecutive, from number `first` (0-based) on
    std::size_t first = 0;
    Done done;              // their output in order, up to the first that failed
    std::size_t bytes = 0;  // of output, once finished
    bool finished = false;
  };

  void Submit() {
    std::unique_ptr<Slot> slot = std::move(open_);
    if (threads_ == 1) {
      Execute(*slot);
      slot->finished = true;
      window_.push_back(std::move(slot));
      PutDone();
      return;
    }
    if (pool_.empty()) StartPool();
    std::unique_lock lock(mutex_);
    if (window_.size() >= threads_ * kWindowPerThread) {
      waiting_ = true;
      room_.wait(lock, [&] { return window_.front()->finished; });
      waiting_ = false;
    }
    lock.unlock();
    PutDone();
    lock.lock();
    queue_.push_back(slot.get());
    window_.push_back(std::move(slot));
    if (idle_ > 0) work_.notify_one();
  }

  // Runs a chunk's calculations in order; each is let go as soon as it has
  // run, and one that fails ends the chunk (its own output is not kept).
  // Memory that runs out while the output is put together is the chunk's
  // failure too: nothing may leave a pool thread.
  void Execute(Slot& slot) {
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t k = 0; k < slot.calculations.size(); ++k) {
      try {
        Done one;
        run_(std::move(slot.calculations[k]), slot.first + k, one);
        if (one.failure) {
          slot.done.failure = one.failure;
          break;
        }
        slot.done.text.Take(std::move(one.text));
        if (one.filter) slot.done.filter = std::move(one.filter);
      } catch (...) {
        slot.done.failure = std::current_exception();
        break;
      }
    }
    if (std::chrono::steady_clock::now() - start < kShortChunk) short_chunk_.store(true, std::memory_order_relaxed);
    std::vector<ReadItem>().swap(slot.calculations);
    slot.bytes = slot.done.text.Size();
  }

  // A thread may start the queue's first chunk: output held is not over its
  // bound, or that chunk is the one the output waits for.
  bool MayStart() const { return !queue_.empty() && (held_ <= kHeldOutput || queue_.front() == window_.front().get()); }

  void StartPool() {
    StartThreads(
        pool_, threads_,
        [&] {
          std::lock_guard lock(mutex_);
          stop_ = true;
          work_.notify_all();
        },
        [&] {
          const SequentialRows sequential;  // each thread makes its own rows
          std::unique_lock lock(mutex_);
          while (true) {
            ++idle_;
            work_.wait(lock, [&] { return stop_ || MayStart(); });
            --idle_;
            if (stop_) return;
            Slot* slot = queue_.front();
            queue_.pop_front();
            lock.unlock();
            Execute(*slot);
            lock.lock();
            slot->finished = true;
            held_ += slot->bytes;
            if (waiting_ && slot == window_.front().get()) room_.notify_one();
          }
        });
  }

  // Puts the outputs of the finished chunks at the window's front in place,
  // in order; rethrows the first failure.
  void PutDone() {
    std::vector<std::unique_ptr<Slot>> done;
    {
      std::lock_guard lock(mutex_);
      const bool held_back = held_ > kHeldOutput;
      while (!window_.empty() && window_.front()->finished) {
        held_ -= window_.front()->bytes;
        done.push_back(std::move(window_.front()));
        window_.pop_front();
      }
      // Threads held back by the output waiting may start again; the others
      // were woken when their chunk was queued.
      if (held_back && idle_ > 0 && MayStart()) work_.notify_all();
    }
    for (std::unique_ptr<Slot>& slot : done) {
      output_.Take(std::move(slot->done.text));
      if (keep_filter_ && slot->done.filter) filter_ = std::move(slot->done.filter);
      if (slot->done.failure) {
        failed_ = true;
        std::rethrow_exception(slot->done.failure);
      }
      slot.reset();
    }
  }

  void Stop() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
      queue_.clear();
      work_.notify_all();
    }
    for (std::thread& thread : pool_) thread.join();
    pool_.clear();
  }

  std::size_t threads_, chunk_, longest_;
  std::atomic<bool> short_chunk_{false};  // a chunk ran in less than kShortChunk
  Run run_;
  Output& output_;
  bool keep_filter_;
  std::optional<Outcome> filter_;
  std::unique_ptr<Slot> open_;  // the chunk being gathered
  bool failed_ = false;         // the first failure has been rethrown
  std::size_t added_ = 0;
  std::mutex mutex_;
  std::condition_variable work_, room_;
  std::deque<std::unique_ptr<Slot>> window_;  // in document order
  std::deque<Slot*> queue_;                   // not yet taken by a thread
  std::size_t held_ = 0;                      // bytes of finished output not yet put in place
  bool stop_ = false;
  bool waiting_ = false;  // the reading thread waits for the window's front
  std::size_t idle_ = 0;  // threads waiting for work
  std::vector<std::thread> pool_;
};

// What a calculation is, from its "calculation" field, without a word when
// it has none (its run tells that).
std::string_view KindOf(const Json& c) {
  if (!c.is_object()) return {};
  const auto it = c.find("calculation");
  if (it == c.end() || !it->is_string()) return {};
  return it->get_ref<const std::string&>();
}

}  // namespace

int RunBatch(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  Options options;
  if (const auto stop = ParseOptions(args, options, out, err)) return *stop;
  // The run's messages and reports in its language; the program's own choice
  // again after it.
  struct Speak {
    core::Language before = core::ChosenLanguage();
    explicit Speak(core::Language language) { core::ChooseLanguage(language); }
    ~Speak() { core::ChooseLanguage(before); }
  } speak{options.language};

  const RunThreads threads(options.threads);
  Output output;
  PendingFile plot("--plot"), netlist("--spice");
  bool streamed = false;
  try {
    const std::string name = options.document == "-" ? "standard input" : options.document;
    const bool s_parameters = options.touchstone == "s" || options.touchstone == "S";
    const bool text = options.format == Format::kText || options.format == Format::kCp866;

    // Each calculation makes only what is printed; the catalogues are read
    // once for the whole run.
    Catalogues catalogues;
    Needs needs;
    needs.json = options.format == Format::kJson;
    needs.report = text;
    needs.netlist = !options.spice.empty();
    needs.catalogues = &catalogues;
    bool array = false;
    // The kinds of the calculations: filters and sweeps, for the checks of
    // options (a stream's are counted by the threads that read them).
    std::atomic<std::size_t> filters = 0, sweeps = 0;
    const auto count_kind = [&](const Json& c, std::size_t number, bool strict) {
      if (strict) {
        const std::string kind = CalculationOf(c, static_cast<int>(number));
        filters += kind == kFilter;
        sweeps += kind == kYParameters && AsksForSweep(c);
      } else {
        const std::string_view kind = KindOf(c);
        filters += kind == kFilter;
        sweeps += kind == kYParameters && AsksForSweep(c);
      }
    };
    const auto run = [&](ReadItem&& item, std::size_t i, Done& done) {
      Json c;
      try {
        CheckMemory();
        c = ValueOf(std::move(item), name);
        if (streamed) count_kind(c, i + 1, false);
        Outcome o = RunCalculation(c, static_cast<int>(i + 1), needs);
        if (s_parameters && o.sweep) {
          const TouchstoneFormat format{true, ReferenceImpedance(options, static_cast<int>(i + 1))};
          o.report = TouchstoneHeader(o.kind, format);
          o.report_row = [point = o.sweep_point, format](std::size_t k, std::string& text) {
            AppendTouchstoneLine(text, point(k), format);
          };
        }
        switch (options.format) {
          case Format::kText:
          case Format::kCp866:
            AppendText(done.text, o, options.format == Format::kCp866);
            break;
          case Format::kJson:
            if (array) done.text.text() += i == 0 ? "[\n  " : ",\n  ";
            AppendJson(done.text, o, array ? 1 : 0);
            break;
          case Format::kCsv:
            break;
        }
        if (o.calculation == kFilter) done.filter = std::move(o);
      } catch (...) {
        done.failure = std::current_exception();
      }
      ReleaseDocument(c);
    };
    const bool keep_filter = options.format == Format::kCsv || options.picture != Picture::kNone || needs.netlist;

    // The checks of options that the document's calculations cannot serve
    // (usage errors): before anything runs for a document read whole, at the
    // end of a stream.
    std::size_t count = 0;
    const auto check_usage = [&] {
      // A sweep prints a Touchstone file, which holds nothing else.
      if (sweeps > 0 && count > 1 && text)
        throw UsageError(
            "a frequency sweep prints a Touchstone file and must be the document's only calculation"
            " (or use --json)");
      if (options.format == Format::kCsv && (count != 1 || filters != 1))
        throw UsageError("--csv needs a document of one filter calculation");
      if (options.picture != Picture::kNone && filters != 1)
        throw UsageError("--plot needs a document with exactly one filter calculation; this one has " +
                         std::to_string(filters.load()));
      if (!options.spice.empty() && filters != 1)
        throw UsageError("--spice needs a document with exactly one filter calculation; this one has " +
                         std::to_string(filters.load()));
      if ((s_parameters || options.z0) && sweeps == 0)
        throw UsageError("--touchstone and --z0 need a Y-parameter sweep in the document");
      if (options.z0 && !s_parameters) throw UsageError("--z0 goes with --touchstone s");
    };
    // The document is read as it comes.  The first part of an array is
    // gathered; when the document ends within it, it is checked whole and
    // run with its output held; else the run streams from there on.
    std::vector<ReadItem> gathered;
    std::size_t gathered_bytes = 0;
    std::optional<Calculations> calculations;
    const auto start_stream = [&] {
      streamed = true;
      array = true;  // more than one calculation
      calculations.emplace(WorkerThreads(), kChunk, kLongestChunk, run, output, keep_filter);
      output.StreamTo(out, kStreamHold);
      for (ReadItem& c : gathered) {
        ++count;
        calculations->Add(std::move(c));
      }
      std::vector<ReadItem>().swap(gathered);
    };
    // JSON Lines are a stream from the first line on.
    const Layout layout = options.jsonl ? Layout::kJsonLines : Layout::kDocument;
    if (layout == Layout::kJsonLines) start_stream();
    // A stream's calculations are handed on as their text, read by the
    // threads that run them.
    const auto each = [&](ReadItem&& c, std::size_t bytes) {
      if (!calculations) {
        gathered.push_back(std::move(c));
        gathered_bytes = bytes;
        if (gathered_bytes > kWholeDocument && gathered.size() > 1) start_stream();
        return calculations.has_value();
      }
      ++count;
      calculations->Add(std::move(c));
      return true;
    };
    const auto idle = [&] {
      // The document's writer is slow: a stream's output so far goes out.
      if (!calculations) return;
      calculations->Drain();
      output.Flush();
      errno = 0;
      if (!out.flush()) throw OutputFailed{errno};
    };
    bool is_array = false;
    try {
      is_array = ReadCalculations(options.document, in, layout, name, each, idle);
    } catch (...) {
      // What is wrong further on in the document is told after the
      // calculations before it -- unless one of them failed: that is first.
      if (calculations) calculations->Drain();
      throw;
    }
    array = array || is_array;

    if (!calculations) {
      // The whole document: every calculation named, the options checked
      // against them, before anything runs.
      if (!is_array && (gathered.size() != 1 || !gathered[0].value.is_object()))
        throw BatchError(name + ": the document must be a calculation {...} or an array [...] of them");
      if (gathered.empty()) throw BatchError(name + ": the document holds no calculation");
      for (std::size_t i = 0; i < gathered.size(); ++i) count_kind(gathered[i].value, i + 1, true);
      count = gathered.size();
      check_usage();
      const std::size_t threads = count < 64 ? 1 : WorkerThreads();
      const std::size_t share = std::max<std::size_t>(count / (8 * threads), 1);
      calculations.emplace(threads, std::min(share, kChunk), std::min(share, kLongestChunk), run, output, keep_filter);
      for (ReadItem& c : gathered) {
        calculations->Add(std::move(c));
        ReleaseDocument(c.value);
      }
      std::vector<ReadItem>().swap(gathered);
      calculations->Finish();
    } else {
      calculations->Finish();
      if (count == 0) throw BatchError(name + ": the document holds no calculation");
      check_usage();
    }
    std::optional<Outcome>& filter = calculations->filter();
    if (options.format == Format::kJson) output.text() += array ? "\n]\n" : "\n";
    if (options.format == Format::kCsv) output.text() = CsvOutput(*filter);
    if (options.picture != Picture::kNone && filter) SavePlot(plot, options, *filter);
    if (!options.spice.empty() && filter) SaveNetlist(netlist, options, *filter);
    calculations.reset();
    if (streamed) output.Flush();
  } catch (const UsageError& e) {
    if (!FlushStream(output, streamed, err)) return kDocumentFailed;
    err << kProgram << EscapeControls(e.what()) << "\n";
    return kUsageError;
  } catch (const BatchError& e) {
    if (!FlushStream(output, streamed, err)) return kDocumentFailed;
    err << kProgram << EscapeControls(e.what()) << "\n";
    return kDocumentFailed;
  } catch (const OutputFailed& failed) {
    errno = failed.error;
    return WriteFailed(err);
  } catch (const std::bad_alloc&) {
    err << kProgram << "out of memory\n";
    return kDocumentFailed;
  } catch (const std::length_error&) {
    err << kProgram << "out of memory\n";
    return kDocumentFailed;
  }

  errno = 0;
  if (!streamed) output.WriteTo(out);
  out.flush();
  if (!out) return WriteFailed(err);
  if (auto reason = plot.Publish()) {
    err << kProgram << *reason << "\n";
    return kDocumentFailed;
  }
  if (auto reason = netlist.Publish()) {
    err << kProgram << *reason << "\n";
    return kDocumentFailed;
  }
  return kDone;
}

int RunBatch(int argc, char** argv) {
  // A file-size limit (ulimit -f) fails the write with EFBIG, which is told
  // and gives exit code 1 (and no half picture), instead of killing the process.
  ::signal(SIGXFSZ, SIG_IGN);
  // A closed pipe fails the write with EPIPE, told the same way, so that the
  // temporary files of --plot and --spice are removed as the run ends.
  ::signal(SIGPIPE, SIG_IGN);
  KeepMemoryInReserve();
  // Standard output into a regular file: where our output starts, so that a
  // run that fails while writing (a full disk) leaves the file as it was.
  struct stat st {};
  // Only when it writes at the file's end (> or >>): nothing after it to lose.
  // Never when standard error goes into the same file (>out 2>&1): the
  // message telling the failure is in it.
  off_t start = -1;
  if (::fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode)) {
    struct stat errors {};
    const bool shared =
        ::fstat(STDERR_FILENO, &errors) == 0 && errors.st_dev == st.st_dev && errors.st_ino == st.st_ino;
    const off_t at = (::fcntl(STDOUT_FILENO, F_GETFL) & O_APPEND) != 0 ? st.st_size : ::lseek(STDOUT_FILENO, 0, SEEK_CUR);
    if (at == st.st_size && !shared) start = at;
  }
  int code = kDocumentFailed;
  try {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    code = RunBatch(args, std::cin, std::cout, std::cerr);
  } catch (const std::bad_alloc&) {
    std::cerr << kProgram << "out of memory\n";
  } catch (const std::exception& e) {
    std::cerr << kProgram << EscapeControls(e.what()) << "\n";
  }
  // (A stream's usage error is found at its end, after its output.)
  if ((code == kDocumentFailed || code == kUsageError) && start >= 0) {
    // Only what this run wrote is cut back: nothing, when it wrote nothing.
    std::cout.flush();
    const off_t now = ::lseek(STDOUT_FILENO, 0, SEEK_CUR);
    if (now > start && ::ftruncate(STDOUT_FILENO, start) == 0) std::cout.clear();
  }
  return code;
}

}  // namespace batch
