#include "batch/batch.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <thread>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <limits>
#include <new>
#include <stdexcept>
#include <optional>
#include <sstream>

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

// Reads the whole descriptor into text, refusing more than the document
// limit; the errno of a read error, -1 for a document over the limit, 0.
int ReadAll(int fd, std::string& text) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      if (text.size() + static_cast<std::size_t>(n) > kMaxDocumentBytes) return -1;
      text.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      return 0;
    } else if (errno != EINTR) {
      return errno;
    }
  }
}

std::string TooLarge(const std::string& name) {
  return "the document " + name + " is larger than " + std::to_string(kMaxDocumentBytes >> 20) +
         " MB; it is not read";
}

// The document's text: a file, or standard input for "-" (in; the process's
// own standard input is read with read(2), so that a read error is told as
// one and not as a document cut short).
std::string ReadDocument(const std::string& name, std::istream& in) {
  if (name == "-") {
    std::string text;
    if (&in == &std::cin) {
      const int error = ReadAll(STDIN_FILENO, text);
      if (error < 0) throw BatchError(TooLarge("on standard input"));
      if (error > 0) throw BatchError(std::string("cannot read the document from standard input: ") + std::strerror(error));
      return text;
    }
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
      text.append(buffer, static_cast<std::size_t>(in.gcount()));
      if (text.size() > kMaxDocumentBytes) throw BatchError(TooLarge("on standard input"));
    }
    if (in.bad()) throw BatchError("cannot read the document from standard input");
    return text;
  }
  const std::string shown = EscapeControls(name);
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw BatchError("cannot read the document " + shown + ": " + std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<unsigned long long>(st.st_size) > kMaxDocumentBytes) {
    ::close(fd);
    throw BatchError(TooLarge(shown));
  }
  std::string text;
  const int error = ReadAll(fd, text);
  ::close(fd);
  if (error < 0) throw BatchError(TooLarge(shown));
  if (error > 0) throw BatchError("cannot read the document " + shown + ": " + std::strerror(error));
  return text;
}

// The calculations of a document: one object, or an array of them.
std::vector<Json*> CalculationsOf(Json& document, std::string_view name) {
  std::vector<Json*> calculations;
  if (document.is_object()) {
    calculations.push_back(&document);
  } else if (document.is_array()) {
    for (Json& item : document) calculations.push_back(&item);
  } else {
    throw BatchError(std::string(name) + ": the document must be a calculation {...} or an array [...] of them");
  }
  if (calculations.empty()) throw BatchError(std::string(name) + ": the document holds no calculation");
  return calculations;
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

  Output output;
  PendingFile plot("--plot"), netlist("--spice");
  try {
    const std::string name = options.document == "-" ? "standard input" : options.document;
    Json document = ParseDocument(ReadDocument(options.document, in), name);
    struct Release {  // before the document goes, however the run ends
      Json& document;
      ~Release() { ReleaseDocument(document); }
    } release{document};
    const std::vector<Json*> calculations = CalculationsOf(document, name);

    // Options that the document's calculations cannot serve are usage errors.
    int filters = 0, sweeps = 0;
    for (std::size_t i = 0; i < calculations.size(); ++i) {
      const Json& c = *calculations[i];
      const std::string kind = CalculationOf(c, static_cast<int>(i + 1));
      filters += kind == kFilter;
      sweeps += kind == kYParameters && AsksForSweep(c);
    }
    // A sweep prints a Touchstone file, which holds nothing else.
    if (sweeps > 0 && calculations.size() > 1 && (options.format == Format::kText || options.format == Format::kCp866)) {
      err << kProgram << "a frequency sweep prints a Touchstone file and must be the document's only calculation"
          << " (or use --json)\n";
      return kUsageError;
    }
    if (options.format == Format::kCsv && (calculations.size() != 1 || filters != 1)) {
      err << kProgram << "--csv needs a document of one filter calculation\n";
      return kUsageError;
    }
    if (options.picture != Picture::kNone && filters != 1) {
      err << kProgram << "--plot needs a document with exactly one filter calculation; this one has " << filters
          << "\n";
      return kUsageError;
    }

    if (!options.spice.empty() && filters != 1) {
      err << kProgram << "--spice needs a document with exactly one filter calculation; this one has " << filters
          << "\n";
      return kUsageError;
    }
    const bool s_parameters = options.touchstone == "s" || options.touchstone == "S";
    if ((s_parameters || options.z0) && sweeps == 0) {
      err << kProgram << "--touchstone and --z0 need a Y-parameter sweep in the document\n";
      return kUsageError;
    }
    if (options.z0 && !s_parameters) {
      err << kProgram << "--z0 goes with --touchstone s\n";
      return kUsageError;
    }

    // Each calculation's output is made as soon as it has run and the
    // calculation let go, so that no more than the output is held; it goes
    // out only when every calculation has run.  The calculations of a long
    // array run a block at a time on several threads; their outputs are put
    // in order, and the first that failed, in document order, is told.
    const bool array = document.is_array();
    if (options.format == Format::kJson && array) output.text() = "[\n  ";
    std::optional<Outcome> filter;  // kept for --csv and --plot
    // Each calculation makes only what is printed; the catalogues are read
    // once for the whole run.
    Catalogues catalogues;
    Needs needs;
    needs.json = options.format == Format::kJson;
    needs.report = options.format == Format::kText || options.format == Format::kCp866;
    needs.netlist = !options.spice.empty();
    needs.catalogues = &catalogues;
    struct Done {
      Output text;
      std::optional<Outcome> filter;
      std::exception_ptr failure;
    };
    const auto run = [&](std::size_t i, Done& done) {
      try {
        CheckMemory();
        Outcome o = RunCalculation(*calculations[i], static_cast<int>(i + 1), needs);
        if (s_parameters && o.sweep) {
          const TouchstoneFormat format{true, ReferenceImpedance(options, static_cast<int>(i + 1))};
          o.report = TouchstoneHeader(o.kind, format);
          o.report_row = [point = o.sweep_point, format](std::size_t k) { return TouchstoneLine(point(k), format); };
        }
        switch (options.format) {
          case Format::kText:
          case Format::kCp866:
            AppendText(done.text, o, options.format == Format::kCp866);
            break;
          case Format::kJson:
            if (i > 0) done.text.text() += ",\n  ";
            AppendJson(done.text, o, array ? 1 : 0);
            break;
          case Format::kCsv:
            break;
        }
        if (o.calculation == kFilter) done.filter = std::move(o);
      } catch (...) {
        done.failure = std::current_exception();
      }
    };
    const std::size_t threads =
        calculations.size() < 64 ? 1 : WorkerThreads();
    const std::size_t block = threads * 32;
    for (std::size_t first = 0; first < calculations.size(); first += block) {
      const std::size_t count = std::min(block, calculations.size() - first);
      std::vector<Done> done(count);
      if (threads == 1) {
        for (std::size_t k = 0; k < count; ++k) run(first + k, done[k]);
      } else {
        // Each thread takes the next calculation not yet taken, so that a
        // long one (a filter) holds up none of the others.
        std::atomic<std::size_t> next{0};
        std::vector<std::thread> pool;
        StartThreads(
            pool, threads, [&] { next = count; },
            [&] {
              const SequentialRows sequential;  // each thread makes its own rows
              for (std::size_t k = next++; k < count; k = next++) run(first + k, done[k]);
            });
        for (std::thread& thread : pool) thread.join();
      }
      for (std::size_t k = 0; k < count; ++k) {
        if (done[k].failure) std::rethrow_exception(done[k].failure);
        output.Take(std::move(done[k].text));
        if (done[k].filter) filter = std::move(done[k].filter);
        *calculations[first + k] = nullptr;  // its part of the document is let go as the output grows
      }
    }
    if (options.format == Format::kJson) output.text() += array ? "\n]\n" : "\n";
    if (options.format == Format::kCsv) output.text() = CsvOutput(*filter);
    if (options.picture != Picture::kNone && filter) SavePlot(plot, options, *filter);
    if (!options.spice.empty() && filter) SaveNetlist(netlist, options, *filter);
  } catch (const BatchError& e) {
    err << kProgram << EscapeControls(e.what()) << "\n";
    return kDocumentFailed;
  } catch (const std::bad_alloc&) {
    err << kProgram << "out of memory\n";
    return kDocumentFailed;
  } catch (const std::length_error&) {
    err << kProgram << "out of memory\n";
    return kDocumentFailed;
  }

  errno = 0;
  output.WriteTo(out);
  out.flush();
  if (!out) {
    // A reader that has gone (a pipe into head) ends the output there: the
    // rest is not written, and the files beside it are not put in place.
    if (errno == EPIPE)
      err << kProgram << "cannot write the output: standard output was closed before its end\n";
    else
      err << kProgram << "cannot write the output" << (errno != 0 ? std::string(": ") + std::strerror(errno) : "")
          << "\n";
    return kDocumentFailed;  // and the picture is not put in place
  }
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
  if (code == kDocumentFailed && start >= 0) {
    // Only what this run wrote is cut back: nothing, when it wrote nothing.
    std::cout.flush();
    const off_t now = ::lseek(STDOUT_FILENO, 0, SEEK_CUR);
    if (now > start && ::ftruncate(STDOUT_FILENO, start) == 0) std::cout.clear();
  }
  return code;
}

}  // namespace batch
