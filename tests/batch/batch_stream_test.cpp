// Batch mode on a stream: a long array or JSON Lines runs as it is read, its
// output in document order whatever the threads, a failure part-way told
// after the output before it, the size limit for each calculation, and
// memory that does not grow with the output.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include "batch/batch.h"
#include "batch/document.h"
#include "support/batch_run.h"
#include "support/child_process.h"
#include "support/session.h"

namespace {

using namespace testing_support;

using Workplace = CatalogueFolder;

// More than the program reads before it starts a stream: blanks between two
// calculations make a short document a stream.
const std::string kPast = std::string((1 << 20) + 10, ' ');

// Calculations of three kinds, some repeated: calculation i of n.
std::vector<std::string> Calculations(int n) {
  const std::vector<std::string> kinds = {
      R"({"calculation": "y-parameters", "kind": "bipolar", "F": %, "transistor": "КТ368А"})",
      R"({"calculation": "allowable-noise", "antenna": "unmatched", "modulation": "FM", "Ea": %})",
      R"({"calculation": "real-noise", "kind": "field-effect", "F": %, "transistor": {}})",
  };
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) {
    std::string c = kinds[static_cast<std::size_t>(i) % kinds.size()];
    c.replace(c.find('%'), 1, std::to_string(1 + i % 40));
    out.push_back(c);
  }
  return out;
}

// The array of the calculations as a stream (blanks after the first), and
// the same as JSON Lines.
std::string StreamArray(const std::vector<std::string>& calculations) {
  std::string document = "[";
  for (std::size_t i = 0; i < calculations.size(); ++i)
    document += (i > 0 ? ",\n" : "") + calculations[i] + (i == 0 ? kPast : "");
  return document + "]";
}
std::string StreamLines(const std::vector<std::string>& calculations) {
  std::string document;
  for (std::size_t i = 0; i < calculations.size(); ++i) document += calculations[i] + (i == 0 ? kPast : "") + "\n";
  return document;
}

// The output of each calculation alone, as it stands in an array's output.
std::string AloneInAnArray(const std::string& format, const std::string& calculation, std::size_t index) {
  static std::map<std::string, std::string> made;
  std::string& out = made[format + calculation];
  if (out.empty()) {
    const BatchRun alone = Batch({format, "-"}, calculation);
    EXPECT_EQ(alone.code, batch::kDone) << alone.err;
    out = alone.out;
  }
  if (format != "--json") return out;
  std::string indented = index > 0 ? ",\n  " : "";
  for (std::size_t k = 0; k + 1 < out.size(); ++k) indented += out[k] == '\n' ? "\n  " : std::string(1, out[k]);
  return indented;
}

TEST(BatchStream, OutputIsInDocumentOrderAndTheSameOnEveryNumberOfThreads) {
  Workplace w;
  const std::vector<std::string> calculations = Calculations(400);
  for (const std::string format : {"--cp866", "--json"}) {
    SCOPED_TRACE(format);
    std::string expected = format == "--json" ? "[\n  " : "";
    for (std::size_t i = 0; i < calculations.size(); ++i) expected += AloneInAnArray(format, calculations[i], i);
    if (format == "--json") expected += "\n]\n";
    for (int threads = 1; threads <= 8; ++threads) {
      SCOPED_TRACE(threads);
      const BatchRun array = Batch({format, "--threads", std::to_string(threads), "-"}, StreamArray(calculations));
      ASSERT_EQ(array.code, batch::kDone) << array.err;
      EXPECT_TRUE(array.out == expected) << "the stream's output is not its calculations' outputs in order";
      const BatchRun lines =
          Batch({format, "--jsonl", "--threads", std::to_string(threads), "-"}, StreamLines(calculations));
      ASSERT_EQ(lines.code, batch::kDone) << lines.err;
      EXPECT_TRUE(lines.out == expected) << "JSON Lines give another output than the array";
    }
  }
}

// The first failure in document order is told, with its calculation's
// number, after the output of every calculation before it; what comes after
// is not run into the output.
TEST(BatchStream, AFailurePartWayIsToldAfterTheOutputBeforeIt) {
  Workplace w;
  std::vector<std::string> calculations = Calculations(300);
  calculations[149] = R"({"calculation": "filter", "Se": 10})";
  calculations[179] = R"({"calculation": "filter", "Se": 11})";
  std::string before;
  for (std::size_t i = 0; i < 149; ++i) before += AloneInAnArray("--cp866", calculations[i], i);
  for (const int threads : {1, 3, 8}) {
    SCOPED_TRACE(threads);
    for (const bool lines : {false, true}) {
      std::vector<std::string> args = {"--cp866", "--threads", std::to_string(threads), "-"};
      if (lines) args.insert(args.begin(), "--jsonl");
      const BatchRun run = Batch(args, lines ? StreamLines(calculations) : StreamArray(calculations));
      EXPECT_EQ(run.code, batch::kDocumentFailed);
      EXPECT_NE(run.err.find("calculation 150 (filter): Se = 10 dB"), std::string::npos) << run.err;
      EXPECT_TRUE(run.out == before) << run.out.size() << " bytes against " << before.size();
    }
  }
  // Malformed JSON part of the way: told with its place in the whole document.
  const BatchRun broken = Batch({"--cp866", "-"}, StreamArray(Calculations(5)).substr(0, (1 << 20) + 300) + ",}");
  EXPECT_EQ(broken.code, batch::kDocumentFailed);
  EXPECT_NE(broken.err.find("standard input: malformed JSON: parse error at line"), std::string::npos) << broken.err;
  const BatchRun line = Batch({"--jsonl", "-"}, StreamLines(Calculations(5)) + "{\"calculation\": \n");
  EXPECT_EQ(line.code, batch::kDocumentFailed);
  EXPECT_NE(line.err.find("standard input, line 6: malformed JSON"), std::string::npos) << line.err;
  // A usage error of a stream is found at its end.
  const std::string filter = R"({"calculation": "filter"})";
  const BatchRun plot = Batch({"--plot", "p.png", "-"}, StreamArray({filter, filter}));
  EXPECT_EQ(plot.code, batch::kUsageError);
  EXPECT_NE(plot.err.find("--plot needs a document with exactly one filter calculation; this one has 2"),
            std::string::npos)
      << plot.err;
  EXPECT_FALSE(w.dir.Exists("p.png"));
}

// A stream's calculations are read by the threads that run them: what is
// wrong in one -- a field given twice, a malformed line -- is told as the
// reader tells it, after the output of every calculation before it, and
// before what is wrong further on (here a document cut short, a line over
// the size limit).
TEST(BatchStream, WhatIsWrongInACalculationIsToldInItsPlace) {
  Workplace w;
  std::vector<std::string> calculations = Calculations(200);
  calculations[99] = R"({"calculation": "allowable-noise", "Ea": 3, "modulation": "FM", "Ea": 4})";
  std::string before;
  for (std::size_t i = 0; i < 99; ++i) before += AloneInAnArray("--cp866", calculations[i], i);
  const std::string huge = std::string(batch::kMaxDocumentBytes + 10, ' ') + "{}\n";
  for (const int threads : {1, 8}) {
    SCOPED_TRACE(threads);
    const std::string threads_text = std::to_string(threads);
    const std::string array = StreamArray(calculations);
    const BatchRun cut = Batch({"--cp866", "--threads", threads_text, "-"}, array.substr(0, array.size() - 1));
    EXPECT_EQ(cut.code, batch::kDocumentFailed);
    EXPECT_EQ(cut.err, "tavik batch: standard input: the field \"Ea\" is given twice in one object\n");
    EXPECT_TRUE(cut.out == before) << cut.out.size() << " bytes against " << before.size();
    const BatchRun lines =
        Batch({"--cp866", "--jsonl", "--threads", threads_text, "-"}, StreamLines(calculations) + huge);
    EXPECT_EQ(lines.code, batch::kDocumentFailed);
    EXPECT_EQ(lines.err, "tavik batch: standard input, line 100: the field \"Ea\" is given twice in one object\n");
    EXPECT_TRUE(lines.out == before) << lines.out.size() << " bytes against " << before.size();
    std::vector<std::string> broken(calculations.begin(), calculations.begin() + 99);
    broken.push_back(R"({"calculation": "filter",)");
    const BatchRun line = Batch({"--cp866", "--jsonl", "--threads", threads_text, "-"}, StreamLines(broken) + huge);
    EXPECT_EQ(line.code, batch::kDocumentFailed);
    EXPECT_NE(line.err.find("standard input, line 100: malformed JSON: parse error at line 1, column 26"),
              std::string::npos)
        << line.err;
    EXPECT_TRUE(line.out == before) << line.out.size() << " bytes against " << before.size();
  }
}

// The limit on a document's size is for each calculation of a stream: a
// stream larger than it runs, a calculation larger than it is refused by
// its number.
TEST(BatchStream, TheSizeLimitIsForEachCalculation) {
  Workplace w;
  const std::string blanks(batch::kMaxDocumentBytes / 2, ' ');
  const std::vector<std::string> three = Calculations(3);
  const BatchRun large =
      Batch({"--cp866", "-"}, "[" + three[0] + blanks + "," + three[1] + blanks + "," + three[2] + "]");
  ASSERT_EQ(large.code, batch::kDone) << large.err;
  EXPECT_EQ(large.out, AloneInAnArray("--cp866", three[0], 0) + AloneInAnArray("--cp866", three[1], 1) +
                           AloneInAnArray("--cp866", three[2], 2));

  const std::string huge =
      R"({"calculation": "filter", "name": ")" + std::string(batch::kMaxDocumentBytes, 'x') + "\"}";
  const BatchRun item = Batch({"-"}, "[" + three[0] + "," + huge + "]");
  EXPECT_EQ(item.code, batch::kDocumentFailed);
  EXPECT_NE(item.err.find("standard input: calculation 2 is larger than 64 MB; it is not read"), std::string::npos)
      << item.err;
  EXPECT_EQ(item.out, "");
  const BatchRun line = Batch({"--jsonl", "-"}, three[0] + "\n" + huge + "\n");
  EXPECT_EQ(line.code, batch::kDocumentFailed);
  EXPECT_NE(line.err.find("calculation 2 is larger than 64 MB"), std::string::npos) << line.err;
}

// A document made as it is read, never held: count calculations of JSON Lines.
class Generated : public std::streambuf {
 public:
  explicit Generated(int count) : count_(count) {}

 protected:
  int_type underflow() override {
    if (made_ == count_) return traits_type::eof();
    line_ = R"({"calculation": "allowable-noise", "antenna": "unmatched", "modulation": "FM", "Ea": )" +
            std::to_string(1 + made_ % 50) + "}\n";
    ++made_;
    setg(line_.data(), line_.data(), line_.data() + line_.size());
    return traits_type::to_int_type(line_[0]);
  }

 private:
  int count_, made_ = 0;
  std::string line_;
};

// Output counted and let go.
class Counted : public std::streambuf {
 public:
  std::size_t bytes = 0;

 protected:
  std::streamsize xsputn(const char*, std::streamsize n) override {
    bytes += static_cast<std::size_t>(n);
    return n;
  }
  int_type overflow(int_type c) override {
    ++bytes;
    return c;
  }
};

// A /proc/self/status figure in kB.
long StatusKb(const std::string& name) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(name + ":", 0) == 0) return std::stol(line.substr(name.size() + 1));
  return -1;
}

// The memory of a stream does not grow with it: 200,000 calculations, a
// quarter of a gigabyte of output, run in a few megabytes beside what the
// process had.  (In a child, whose peak is set back to its memory first.)
TEST(BatchStream, ALongStreamRunsInBoundedMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer keeps freed memory in quarantine: its peak is not the program's";
#elif defined(_WIN32)
  GTEST_SKIP() << "measured in a child process with /proc, which Windows has not";
#else
  Workplace w;
  const ChildResult result = RunInChild([] {
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = StatusKb("VmRSS");
    if (StatusKb("VmHWM") > before + 1024) return std::string("skipped: the peak cannot be set back here");
    Generated generated(200000);
    std::istream in(&generated);
    Counted counted;
    std::ostream out(&counted);
    std::ostringstream err;
    const int code = batch::RunBatch({"--jsonl", "-"}, in, out, err);
    const long peak = StatusKb("VmHWM");
    std::string problems;
    if (code != batch::kDone) problems += "the run failed: " + err.str();
    if (counted.bytes < (200u << 20)) problems += "only " + std::to_string(counted.bytes) + " bytes of output; ";
    if (peak - before > 40 * 1024)
      problems += "the peak grew by " + std::to_string((peak - before) / 1024) + " MB over " +
                  std::to_string(counted.bytes >> 20) + " MB of output";
    return problems;
  });
  if (result.problems.rfind("skipped:", 0) == 0) GTEST_SKIP() << result.problems;
  EXPECT_EQ(result.problems, "");
#endif
}

// Output seen by another thread as it is written.
class Watched : public std::streambuf {
 public:
  // Waits up to a few seconds for the output to hold `count` calculations'
  // reports (their last lines).
  bool WaitFor(int count) {
    std::unique_lock lock(mutex_);
    return seen_.wait_for(lock, std::chrono::seconds(20), [&] { return Reports() >= count; });
  }

 protected:
  std::streamsize xsputn(const char* text, std::streamsize n) override {
    std::lock_guard lock(mutex_);
    bytes_.append(text, static_cast<std::size_t>(n));
    seen_.notify_all();
    return n;
  }
  int_type overflow(int_type c) override {
    std::lock_guard lock(mutex_);
    bytes_ += static_cast<char>(c);
    seen_.notify_all();
    return c;
  }

 private:
  int Reports() const {
    int count = 0;
    for (std::size_t at = bytes_.find("\"inputs\""); at != std::string::npos; at = bytes_.find("\"inputs\"", at + 1))
      ++count;
    return count;
  }
  std::mutex mutex_;
  std::condition_variable seen_;
  std::string bytes_;
};

// JSON Lines from a writer that waits for each answer before the next
// question: each calculation's output goes out while the document is still
// open, not when it ends.
TEST(BatchStream, JsonLinesFromASlowWriterAreAnsweredOneByOne) {
  Workplace w;
  ASSERT_EQ(::mkfifo("questions", 0600), 0);
  Watched watched;
  std::ostream out(&watched);
  std::ostringstream err;
  std::istringstream unused;
  int code = -1;
  std::thread run([&] { code = batch::RunBatch({"--jsonl", "--json", "questions"}, unused, out, err); });
  {
    std::ofstream questions("questions");
    for (int i = 1; i <= 3; ++i) {
      questions << Calculations(3)[1] << "\n" << std::flush;
      EXPECT_TRUE(watched.WaitFor(i)) << "no answer to question " << i << " while the document is open";
    }
  }
  run.join();
  EXPECT_EQ(code, batch::kDone) << err.str();
}

}  // namespace
