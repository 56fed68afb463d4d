// The command line of batch mode: the output format and the files it asks for.
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/messages.h"
#include "core/real48.h"

namespace batch {

enum class Format { kText, kCp866, kJson, kCsv };
enum class Picture { kNone, kPng, kPcx };

struct Options {
  Format format = Format::kText;
  std::string document;
  std::size_t threads = 0;  // --threads; 0: the cores, at most 8
  bool jsonl = false;       // the document is JSON Lines: one calculation a line
  std::string plot;
  Picture picture = Picture::kNone;
  std::string spice;              // the filter's ngspice deck
  std::string touchstone = "y";   // what a sweep's Touchstone file holds
  std::optional<double> z0;       // the reference impedance of S parameters, Ω
  // The language of the reports and messages (--lang; the program's choice
  // by default).  JSON keys, CSV headers, Touchstone files and netlists are
  // the same in every language.
  core::Language language = core::Language::kRussian;
};

// What every message of batch mode begins with.
inline constexpr std::string_view kProgram = "tavik batch: ";

// The command line; an exit code when the run ends here (help, usage error).
std::optional<int> ParseOptions(const std::vector<std::string>& args, Options& options, std::ostream& out,
                                std::ostream& err);

// --z0 checked as a field of the sweep's calculation (number, 1-based).
core::Real ReferenceImpedance(const Options& options, int number);

}  // namespace batch
