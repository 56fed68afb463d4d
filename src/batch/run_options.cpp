#include "batch/run_options.h"

#include "batch/batch.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <limits>
#include <new>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "batch/calculations.h"
#include "batch/document.h"
#include "batch/fields_listing.h"
#include "batch/transistors.h"
#include "calc/filter/plot.h"
#include "core/cp866.h"
#include "core/messages.h"
#include "core/text_file.h"
#include "picture/graphics_screen.h"
#include "picture/pcx.h"
#include "picture/png_picture.h"

namespace batch {

namespace {

std::string Lowercase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Whether two names lead to one file: the same name as a path (x.png and
// ./x.png), or (both there) the same file by another name or a link.
bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ignored;
  if (a == b || std::filesystem::absolute(a, ignored).lexically_normal() ==
                    std::filesystem::absolute(b, ignored).lexically_normal())
    return true;
  struct stat sa {
  }, sb{};
  // A file system that numbers no files (st_ino 0, as Windows's C library
  // gives) tells nothing by number: the names alone count there.
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_ino != 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace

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
  app.add_flag("--jsonl", options.jsonl,
               "The document is JSON Lines: one calculation {...} a line, read and run as it comes");
  app.add_option("--threads", options.threads,
                 "The threads a long array or sweep runs on (default: the cores, at most 8)")
      ->check(CLI::Range(1, 64));
  app.add_option("--plot", options.plot, "Save the filter's response plot as a picture: FILE.png or FILE.pcx");
  app.add_option("--spice", options.spice, "Save the filter as an ngspice netlist: FILE.cir");
  app.add_option("--touchstone", options.touchstone,
                 "What a Y-parameter sweep's Touchstone file holds: y (Y-parameters, the default) or s")
      ->check(CLI::IsMember({"y", "s", "Y", "S"}));
  app.add_option("--z0", options.z0, "The reference impedance of S-parameters in ohms (default 50)");
  std::string language(core::LanguageName(core::ChosenLanguage()));
  app.add_option("--lang", language,
                 "The language of reports and messages: ru (Russian, the default) or en; TAVIK_LANG=ru|en "
                 "chooses it too")
      ->check(CLI::IsMember({"ru", "en"}));
  // Listed before the document is asked for, as --help is.
  struct ListFields {};
  app.add_flag_callback(
      "--fields", [] { throw ListFields{}; },
      "List every calculation's fields with their units, ranges and defaults, and exit");
  app.footer(
      "A long array, or JSON Lines (--jsonl), is read and run as a stream: each calculation's output is\n"
      "written in document order as soon as it and those before it are done, in bounded memory; the\n"
      "64 MB limit is for each of its calculations.\n"
      "The fields of a document: tavik batch --fields");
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
  } catch (const ListFields&) {
    // The listing comes as --fields is read: the language that any --lang
    // names, whether before it or after.
    const core::Language before = core::ChosenLanguage();
    for (std::size_t i = 0; i < args.size(); ++i) {
      const std::string_view arg = args[i];
      const std::string_view name = arg.starts_with("--lang=")               ? arg.substr(7)
                                    : arg == "--lang" && i + 1 < args.size() ? std::string_view(args[i + 1])
                                                                             : std::string_view();
      if (const auto named = core::LanguageNamed(name)) core::ChooseLanguage(*named);
    }
    out << FieldsListing();
    core::ChooseLanguage(before);
    return kDone;
  } catch (const CLI::ParseError& e) {
    err << kProgram << EscapeControls(e.what()) << "\n" << "Run 'tavik batch --help' for the options.\n";
    return kUsageError;
  }
  options.language = core::LanguageNamed(language).value_or(core::Language::kRussian);
  options.format = cp866 ? Format::kCp866 : json ? Format::kJson : csv ? Format::kCsv : Format::kText;
  if (!options.plot.empty()) {
    const std::string name = Lowercase(options.plot);
    options.picture = name.ends_with(".png") ? Picture::kPng : name.ends_with(".pcx") ? Picture::kPcx : Picture::kNone;
    if (options.picture == Picture::kNone) {
      err << kProgram << "--plot takes a file name ending in .png or .pcx, not '" << EscapeControls(options.plot) << "'\n";
      return kUsageError;
    }
  }
  if (!options.plot.empty() && !options.spice.empty() && SameFile(options.plot, options.spice)) {
    err << kProgram << "--plot and --spice name the same file '" << EscapeControls(options.plot)
        << "'; each needs its own\n";
    return kUsageError;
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

}  // namespace batch
