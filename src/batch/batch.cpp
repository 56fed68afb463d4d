#include "batch/batch.h"

#include <signal.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <limits>
#include <optional>
#include <sstream>

#include "batch/calculations.h"
#include "batch/document.h"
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
    err << kProgram << e.what() << "\n" << "Run 'tavik batch --help' for the options.\n";
    return kUsageError;
  }
  options.format = cp866 ? Format::kCp866 : json ? Format::kJson : csv ? Format::kCsv : Format::kText;
  if (!options.plot.empty()) {
    const std::string name = Lowercase(options.plot);
    options.picture = name.ends_with(".png") ? Picture::kPng : name.ends_with(".pcx") ? Picture::kPcx : Picture::kNone;
    if (options.picture == Picture::kNone) {
      err << kProgram << "--plot takes a file name ending in .png or .pcx, not '" << options.plot << "'\n";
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

// The document's text: a file, or standard input for "-".
std::string ReadDocument(const std::string& name, std::istream& in) {
  if (name == "-") {
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) throw BatchError("cannot read the document from standard input");
    return text;
  }
  std::FILE* file = std::fopen(name.c_str(), "rb");
  if (file == nullptr) throw BatchError("cannot read the document " + name + ": " + std::strerror(errno));
  std::string text;
  char buffer[65536];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  const int error = std::ferror(file) ? errno : 0;
  std::fclose(file);
  if (error != 0) throw BatchError("cannot read the document " + name + ": " + std::strerror(error));
  return text;
}

// The calculations of a document: one object, or an array of them.
std::vector<const Json*> CalculationsOf(const Json& document, std::string_view name) {
  std::vector<const Json*> calculations;
  if (document.is_object()) {
    calculations.push_back(&document);
  } else if (document.is_array()) {
    for (const Json& item : document) calculations.push_back(&item);
  } else {
    throw BatchError(std::string(name) + ": the document must be a calculation {...} or an array [...] of them");
  }
  if (calculations.empty()) throw BatchError(std::string(name) + ": the document holds no calculation");
  return calculations;
}

std::string TextOutput(const std::vector<Outcome>& outcomes, bool cp866) {
  std::string text;
  for (const Outcome& o : outcomes)
    for (const std::string& line : o.report) {
      if (cp866) {
        core::AppendLine(text, line);
      } else {
        text += core::Cp866ToUtf8(line);
        text += '\n';
      }
    }
  return text;
}

std::string CsvOutput(const Outcome& filter) {
  std::string text = "f_kHz,Se_dB\n";
  for (const calc::filter::ResponsePoint& p : filter.response)
    text += NumberText(p.frequency / 1000) + "," + NumberText(p.selectivity) + "\n";
  return text;
}

// Writes the filter's netlist.
void SaveNetlist(const Options& options, const Outcome& filter) {
  if (const auto reason = core::WriteFileBytes(options.spice, filter.netlist, false))
    throw BatchError("--spice " + options.spice + ": cannot write the netlist: " + core::Cp866ToUtf8(*reason));
}

// Draws the filter's response plot as the program shows it and saves it.
void SavePlot(const Options& options, const Outcome& filter) {
  namespace flt = calc::filter;
  platform::GraphicsScreen g;
  g.Reset();
  const auto count = static_cast<std::int16_t>(
      std::min<std::size_t>(filter.response.size(), std::numeric_limits<std::int16_t>::max()));
  flt::PlotResponse(g, flt::kPlotX1, flt::kPlotY1, flt::kPlotX2, flt::kPlotY2, count, filter.response);
  picture::PictureFailure failure;
  const int result = options.picture == Picture::kPng
                         ? picture::SavePng(g, options.plot, &failure)
                         : picture::SavePcx(g, options.plot, 0, 0, static_cast<std::int16_t>(g.MaxX()),
                                        static_cast<std::int16_t>(g.MaxY()), &failure);
  if (result != 0)
    throw BatchError("--plot " + options.plot + ": " + core::Cp866ToUtf8(failure.action) + ": " +
                     core::Cp866ToUtf8(failure.reason));
}

}  // namespace

int RunBatch(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  Options options;
  if (const auto stop = ParseOptions(args, options, out, err)) return *stop;

  std::string output;
  try {
    const std::string name = options.document == "-" ? "standard input" : options.document;
    const Json document = ParseDocument(ReadDocument(options.document, in), name);
    const std::vector<const Json*> calculations = CalculationsOf(document, name);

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

    std::vector<Outcome> outcomes;
    for (std::size_t i = 0; i < calculations.size(); ++i) {
      outcomes.push_back(RunCalculation(*calculations[i], static_cast<int>(i + 1)));
      Outcome& o = outcomes.back();
      if (s_parameters && o.sweep) {
        const TouchstoneFormat format{true, ReferenceImpedance(options, static_cast<int>(i + 1))};
        o.report = TouchstoneLines(o.json["kind"].get<std::string>(), o.sweep_points, format);
      }
    }

    switch (options.format) {
      case Format::kText:
      case Format::kCp866:
        output = TextOutput(outcomes, options.format == Format::kCp866);
        break;
      case Format::kJson: {
        OutJson json = OutJson::array();
        for (const Outcome& o : outcomes) json.push_back(o.json);
        output = (document.is_array() ? json : json[0]).dump(2) + "\n";
        break;
      }
      case Format::kCsv:
        output = CsvOutput(outcomes[0]);
        break;
    }
    if (options.picture != Picture::kNone)
      for (const Outcome& o : outcomes)
        if (o.calculation == kFilter) SavePlot(options, o);
    if (!options.spice.empty())
      for (const Outcome& o : outcomes)
        if (o.calculation == kFilter) SaveNetlist(options, o);
  } catch (const BatchError& e) {
    err << kProgram << e.what() << "\n";
    return kDocumentFailed;
  }

  out << output;
  out.flush();
  if (!out) {
    err << kProgram << "cannot write the output: " << std::strerror(errno) << "\n";
    return kDocumentFailed;
  }
  return kDone;
}

int RunBatch(int argc, char** argv) {
  // A file-size limit (ulimit -f) fails the write with EFBIG, which is told
  // and gives exit code 1 (and no half picture), instead of killing the process.
  ::signal(SIGXFSZ, SIG_IGN);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return RunBatch(args, std::cin, std::cout, std::cerr);
}

}  // namespace batch
