#include "batch/batch.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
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
#include "batch/transistors.h"
#include "picture/pcx.h"
#include "calc/filter/plot.h"
#include "picture/png_picture.h"
#include "core/cp866.h"
#include "core/text_file.h"
#include "platform/graphics_screen.h"

namespace batch {

namespace {

enum class Format { kText, kCp866, kJson, kCsv };
enum class Picture { kNone, kPng, kPcx };

struct Options {
  Format format = Format::kText;
  std::string document;
  std::string plot;
  Picture picture = Picture::kNone;
  std::string spice;              // the filter's ngspice deck
  std::string touchstone = "y";   // what a sweep's Touchstone file holds
  std::optional<double> z0;       // the reference impedance of S parameters, Ω
};

constexpr std::string_view kProgram = "tavik batch: ";

// Running out of memory.  The JSON library frees its values with the help of
// a little memory of its own, also while an exception unwinds, where a second
// failure would end the program with an abort.  So memory is kept in reserve:
// the first failure frees it and is noted, the run stops at its next step
// with "out of memory", and what is let go on the way there has room.
std::atomic<bool> g_memory_ran_out{false};
std::atomic<void*> g_reserve{nullptr};
constexpr std::size_t kReserve = 32u << 20;

void OnMemoryRanOut() {
  void* reserve = g_reserve.exchange(nullptr);
  if (reserve == nullptr) throw std::bad_alloc();
  std::free(reserve);
  g_memory_ran_out = true;  // the allocation is tried again, and now fits
}

void KeepMemoryInReserve() {
  // Address space, not memory in use: its pages are never touched.
  g_reserve = std::malloc(kReserve);
  std::set_new_handler(OnMemoryRanOut);
}

// Between the steps of a run: memory that ran out ends it here, where it is
// safe to.
void CheckMemory() {
  if (g_memory_ran_out) throw std::bad_alloc();
}

std::string Lowercase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The command line; an exit code when the run ends here (help, usage error).
std::optional<int> ParseOptions(const std::vector<std::string>& args, Options& options, std::ostream& out,
                                std::ostream& err) {
  CLI::App app{"Runs TAVIK's calculations from a JSON document, without a terminal.\n"
               "Reports go to standard output as the results file has them, in UTF-8.",
               "tavik batch"};
  bool cp866 = false, json = false, csv = false;
  app.add_option("document", options.document, "The JSON document, or - for standard input")->required();
  auto* cp866_flag = app.add_flag("--cp866", cp866, "Reports in CP866 with CR LF line ends, as in the results file");
  auto* json_flag = app.add_flag("--json", json, "Every computed quantity with its unit, as JSON, instead of reports");
  auto* csv_flag = app.add_flag("--csv", csv, "The filter's response table as CSV, instead of its report");
  app.add_option("--plot", options.plot, "Save the filter's response plot as a picture: FILE.png or FILE.pcx");
  app.add_option("--spice", options.spice, "Save the filter as an ngspice netlist: FILE.cir");
  app.add_option("--touchstone", options.touchstone,
                 "What a Y-parameter sweep's Touchstone file holds: y (Y-parameters, the default) or s")
      ->check(CLI::IsMember({"y", "s", "Y", "S"}));
  app.add_option("--z0", options.z0, "The reference impedance of S-parameters in ohms (default 50)");
  json_flag->excludes(cp866_flag);
  csv_flag->excludes(cp866_flag);
  csv_flag->excludes(json_flag);

  std::vector<std::string> storage = {"batch"};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : storage) argv.push_back(arg.data());
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return kDone;
  } catch (const CLI::ParseError& e) {
    err << kProgram << EscapeControls(e.what()) << "\n" << "Run 'tavik batch --help' for the options.\n";
    return kUsageError;
  }
  options.format = cp866 ? Format::kCp866 : json ? Format::kJson : csv ? Format::kCsv : Format::kText;
  if (!options.plot.empty()) {
    const std::string name = Lowercase(options.plot);
    options.picture = name.ends_with(".png") ? Picture::kPng : name.ends_with(".pcx") ? Picture::kPcx : Picture::kNone;
    if (options.picture == Picture::kNone) {
      err << kProgram << "--plot takes a file name ending in .png or .pcx, not '" << EscapeControls(options.plot) << "'\n";
      return kUsageError;
    }
  }
  return std::nullopt;
}

// --z0 checked as a field of the sweep's calculation (number, 1-based).
core::Real ReferenceImpedance(const Options& options, int number) {
  const core::FieldRange range{kMinReferenceImpedance, kMaxReferenceImpedance, 50};
  if (!options.z0) return range.default_value;
  const core::Real z0 = core::StoreReal48(*options.z0);
  if (!std::isfinite(*options.z0) || !core::InFieldRange(z0, range))
    throw BatchError("calculation " + std::to_string(number) + " (" + std::string(kYParameters) + "): z0 = " +
                     ValueText(*options.z0) + " Ω is out of range; allowed: " + RangeText(range, "Ω"));
  return z0;
}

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

// A CP866 line in UTF-8 as the screen shows it: a control byte (a catalogue
// may hold one) becomes its glyph and never acts on the terminal.
void AppendShownLine(std::string& text, std::string_view line) {
  for (const char c : line) core::AppendUtf8(text, core::Cp866Glyph(static_cast<std::uint8_t>(c)));
  text += '\n';
}

// The output while it is made: pieces of about a megabyte, so that it never
// needs twice its size to grow.
class Output {
 public:
  std::string& text() { return pieces_.back(); }
  // Starts a new piece when the last one is full.
  void Grew() {
    CheckMemory();
    if (pieces_.back().size() < kPiece) return;
    pieces_.emplace_back();
    pieces_.back().reserve(kPiece + kPiece / 8);
  }
  // Puts other's text after this one's.
  void Take(Output&& other) {
    for (std::string& piece : other.pieces_) {
      if (piece.empty()) continue;
      if (pieces_.back().size() + piece.size() <= kPiece)
        pieces_.back() += piece;
      else
        pieces_.push_back(std::move(piece));
      Grew();
    }
  }
  void WriteTo(std::ostream& out) const {
    for (const std::string& piece : pieces_) out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
  }
  Output() { pieces_.emplace_back(); }

 private:
  static constexpr std::size_t kPiece = 1 << 20;
  std::vector<std::string> pieces_;
};

// While one lives, AppendRows on this thread makes its rows itself (it is
// one of several threads already).
thread_local bool t_sequential_rows = false;
struct SequentialRows {
  SequentialRows() { t_sequential_rows = true; }
  ~SequentialRows() { t_sequential_rows = false; }
};

// The threads a long sweep or array is made on: the cores, at most 8; one
// where the program has no threads (the web edition).  Asked of the system
// once (each asking reads a file).
std::size_t WorkerThreads() {
#ifdef __EMSCRIPTEN__
  return 1;
#else
  static const std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
  return threads;
#endif
}

// Appends rows 0..count-1 of a long array in order, each made by
// make(i, text).  The rows do not depend on one another: blocks of them are
// made on several threads at once and put in place one after the other, so
// that no more than a few blocks are held beside the output.
template <typename Make>
void AppendRows(Output& output, std::size_t count, const Make& make) {
  constexpr std::size_t kBlock = 1024;
  const std::size_t threads = count < 2 * kBlock || t_sequential_rows ? 1 : WorkerThreads();
  if (threads == 1) {
    for (std::size_t i = 0; i < count; ++i) {
      make(i, output.text());
      output.Grew();
    }
    return;
  }
  for (std::size_t first = 0; first < count; first += threads * kBlock) {
    std::vector<std::string> parts(threads);
    std::vector<std::exception_ptr> failures(threads);
    std::vector<std::thread> pool;
    for (std::size_t t = 0; t < threads && first + t * kBlock < count; ++t)
      pool.emplace_back([&, t] {
        try {
          const std::size_t begin = first + t * kBlock, end = std::min(count, begin + kBlock);
          for (std::size_t i = begin; i < end; ++i) make(i, parts[t]);
        } catch (...) {
          failures[t] = std::current_exception();
        }
      });
    for (std::thread& thread : pool) thread.join();
    for (const std::exception_ptr& failure : failures)
      if (failure) std::rethrow_exception(failure);
    for (std::string& part : parts) {
      output.text() += part;
      std::string().swap(part);
      output.Grew();
    }
  }
}

void AppendText(Output& output, const Outcome& o, bool cp866) {
  std::string& text = output.text();
  const auto append = [&](std::string_view line) {
    if (cp866)
      core::AppendLine(text, line);
    else
      AppendShownLine(text, line);
  };
  for (const std::string& line : o.report) append(line);
  output.Grew();
  AppendRows(output, o.report_row_count, [&](std::size_t i, std::string& piece) {
    if (cp866)
      core::AppendLine(piece, o.report_row(i));
    else
      AppendShownLine(piece, o.report_row(i));
  });
}

// Appends value as dump(2) writes it, standing `depth` levels deep in the
// whole: every line after the first indented by two spaces a level.
void AppendIndented(std::string& out, const OutJson& value, int depth) {
  nlohmann::detail::serializer<OutJson> writer(nlohmann::detail::output_adapter<char>(out), ' ');
  writer.dump(value, /*pretty_print=*/true, /*ensure_ascii=*/false, /*indent_step=*/2,
              /*current_indent=*/2 * static_cast<unsigned>(depth));
}

// One calculation's JSON at depth, as dump(2) of the whole would write it,
// its "results" rows (a sweep) made one at a time.
void AppendJson(Output& output, const Outcome& o, int depth) {
  std::string& out = output.text();
  if (!o.row) {
    AppendIndented(out, o.json, depth);
    output.Grew();
    return;
  }
  const std::string pad(2 * static_cast<std::size_t>(depth), ' ');
  std::string head;
  AppendIndented(head, o.json, depth);
  head.resize(head.size() - 1 - pad.size() - 1);  // without the closing "\n" + pad + "}"
  out += head;
  out += ",\n" + pad + "  \"results\": [";
  if (o.row_count == 0) {
    out += "]";
  } else {
    AppendRows(output, o.row_count, [&](std::size_t i, std::string& piece) {
      piece += i == 0 ? "\n" : ",\n";
      piece += pad + "    ";
      AppendIndented(piece, o.row(i), depth + 2);
    });
    output.text() += "\n" + pad + "  ]";
  }
  output.text() += "\n" + pad + "}";
}

std::string CsvOutput(const Outcome& filter) {
  std::string text = "f_kHz,Se_dB\n";
  for (const calc::filter::ResponsePoint& p : filter.response)
    text += NumberText(p.frequency / 1000) + "," + NumberText(p.selectivity) + "\n";
  return text;
}

// A file an option asks for (--plot, --spice) while the run goes on: written
// to a temporary file beside the name, and put in place only when the whole
// run succeeded.
class PendingFile {
 public:
  explicit PendingFile(std::string option) : option_(std::move(option)) {}
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  ~PendingFile() {
    if (!temp_.empty()) ::unlink(temp_.c_str());
  }

  // The temporary file to write for name; a folder, a FIFO or a device of that
  // name is left alone and told.
  const std::string& Begin(const std::string& name) {
    const std::string shown = EscapeControls(name);
    if (const auto kind = core::KindOfName(name); !core::DescribeKind(kind).empty() && kind != core::NameKind::kLink)
      throw BatchError(option_ + " " + shown + ": " + core::Cp866ToUtf8(core::DescribeKind(kind)));
    const int fd = core::CreateTemporaryBeside(name, temp_);
    if (fd < 0) {
      const int error = errno;
      temp_.clear();
      throw BatchError(option_ + " " + shown + ": " + core::Cp866ToUtf8("Не удалось создать файл"_cp) + ": " +
                       core::Cp866ToUtf8(core::DescribeError(error)));
    }
    ::close(fd);
    name_ = name;
    return temp_;
  }

  // Refuses the run: what could not be written into the temporary file.
  [[noreturn]] void Fail(const std::string& what) const {
    throw BatchError(option_ + " " + EscapeControls(name_) + ": " + what);
  }

  // Puts the file in place; the reason (UTF-8) when that fails.
  std::optional<std::string> Publish() {
    if (temp_.empty() || name_.empty()) return std::nullopt;
    const std::string temp = std::move(temp_);
    temp_.clear();
    if (auto reason = core::RenameOver(temp, name_))
      return option_ + " " + EscapeControls(name_) + ": " + core::Cp866ToUtf8(*reason);
    return std::nullopt;
  }

 private:
  std::string option_;
  std::string temp_;
  std::string name_;
};

// Draws the filter's response plot as the program shows it and saves it.
void SavePlot(PendingFile& file, const Options& options, const Outcome& filter) {
  namespace flt = calc::filter;
  const std::string& temp = file.Begin(options.plot);
  platform::GraphicsScreen g;
  g.Reset();
  const auto count = static_cast<std::int16_t>(
      std::min<std::size_t>(filter.response.size(), std::numeric_limits<std::int16_t>::max()));
  flt::PlotResponse(g, flt::kPlotX1, flt::kPlotY1, flt::kPlotX2, flt::kPlotY2, count, filter.response);
  picture::PictureFailure failure;
  const int result = options.picture == Picture::kPng
                         ? picture::SavePng(g, temp, &failure)
                         : picture::SavePcx(g, temp, 0, 0, static_cast<std::int16_t>(g.MaxX()),
                                            static_cast<std::int16_t>(g.MaxY()), &failure);
  if (result != 0) file.Fail(core::Cp866ToUtf8(failure.action) + ": " + core::Cp866ToUtf8(failure.reason));
}

// Writes the filter's netlist.
void SaveNetlist(PendingFile& file, const Options& options, const Outcome& filter) {
  const std::string& temp = file.Begin(options.spice);
  if (const auto reason = core::ReplaceFileBytes(temp, filter.netlist))
    file.Fail("cannot write the netlist: " + core::Cp866ToUtf8(*reason));
}

}  // namespace

int RunBatch(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  Options options;
  if (const auto stop = ParseOptions(args, options, out, err)) return *stop;

  Output output;
  PendingFile plot("--plot"), netlist("--spice");
  try {
    const std::string name = options.document == "-" ? "standard input" : options.document;
    Json document = ParseDocument(ReadDocument(options.document, in), name);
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
        for (std::size_t t = 0; t < threads; ++t)
          pool.emplace_back([&] {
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
  KeepMemoryInReserve();
  // Standard output into a regular file: where our output starts, so that a
  // run that fails while writing (a full disk) leaves the file as it was.
  struct stat st {};
  // Only when it writes at the file's end (> or >>): nothing after it to lose.
  off_t start = -1;
  if (::fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode)) {
    const off_t at = (::fcntl(STDOUT_FILENO, F_GETFL) & O_APPEND) != 0 ? st.st_size : ::lseek(STDOUT_FILENO, 0, SEEK_CUR);
    if (at == st.st_size) start = at;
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
    std::cout.flush();
    if (::ftruncate(STDOUT_FILENO, start) == 0) std::cout.clear();
  }
  return code;
}

}  // namespace batch
