// The calculations of a batch document: each read and checked against the
// forms' ranges, then run through the same models and reports as the
// interactive program.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/document.h"
#include "batch/touchstone.h"
#include "calc/filter/synthesis.h"
#include "core/report.h"

namespace batch {

// The calculations by the names their "calculation" field gives.
inline constexpr std::string_view kYParameters = "y-parameters";
inline constexpr std::string_view kAllowableNoise = "allowable-noise";
inline constexpr std::string_view kRealNoise = "real-noise";
inline constexpr std::string_view kFilter = "filter";

// The most points a Y-parameter sweep takes.
inline constexpr long long kMaxSweepPoints = 100000;

// The calculation that object number (1-based) of the document asks for;
// refused when it is not one of the four.
std::string CalculationOf(const Json& object, int number);
// True when a Y-parameter calculation's working frequency is a sweep
// {from, to, step}: its output is a Touchstone file.
bool AsksForSweep(const Json& object);

class Catalogues;  // batch/transistors.h

// What a run prints of its calculations, so that each makes only that.
struct Needs {
  bool json = true;     // Outcome::json and its rows
  bool report = true;   // Outcome::report and its rows
  bool netlist = true;  // a filter's Outcome::netlist
  // The catalogues read so far in the run; nullptr: each calculation reads them.
  Catalogues* catalogues = nullptr;
};

// What one calculation gives.
struct Outcome {
  std::string calculation;
  bool sweep = false;
  std::string_view kind;  // a Y-parameter calculation's transistor kind, as "kind" names it
  // CP866 lines: the results-file version of the report; for a frequency
  // sweep the Touchstone file.  Empty unless the run needs the report.
  core::Lines report;
  OutJson json;  // every computed quantity with its unit; empty unless the run needs JSON
  // A long "results" array (a sweep) made row by row while the output is
  // written, so that it is never held whole: row_count rows, row(i) the i-th,
  // to stand last in json under "results".
  std::size_t row_count = 0;
  std::function<OutJson(std::size_t)> row;
  // Likewise the report's lines after those in `report` (the data lines of a
  // Touchstone file): report_row_count of them, report_row(i, text) appends
  // the i-th (CP866, without its line end) to text.
  std::size_t report_row_count = 0;
  std::function<void(std::size_t, std::string&)> report_row;
  std::vector<calc::filter::ResponsePoint> response;  // the filter's response table
  std::string netlist;                      // the filter as an ngspice deck (UTF-8)
  // A Y-parameter sweep's points, made one at a time (row i of the Touchstone
  // file), so that the file can be written as S parameters too.
  std::function<SweepPoint(std::size_t)> sweep_point;
};

// Reads, checks and runs calculation number (1-based) of the document,
// making what needs asks for.
Outcome RunCalculation(const Json& object, int number, const Needs& needs = {});

}  // namespace batch
