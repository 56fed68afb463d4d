// Batch mode: the same reports as the interactive program, the messages and
// exit codes of documents that cannot be run, and the open exports.
#include "batch/batch.h"
#include "batch/document.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "calc/allowable_noise/allowable_noise_form.h"
#include "calc/allowable_noise/allowable_noise_model.h"
#include "calc/allowable_noise/allowable_noise_report.h"
#include "calc/real_noise/real_noise_form.h"
#include "calc/real_noise/real_noise_model.h"
#include "calc/real_noise/real_noise_report.h"
#include "calc/yparams/yparams_model.h"
#include "catalogue/catalogue_file.h"
#include "core/cp866.h"
#include "core/number_format.h"
#include "core/real48.h"
#include "core/text_file.h"
#include "dialogue/allowable_noise_dialogue.h"
#include "dialogue/filter_dialogue.h"
#include "dialogue/real_noise_dialogue.h"
#include "dialogue/yparams_dialogue.h"
#include "shell/report.h"
#include "support/batch_run.h"
#include "support/session.h"

namespace {

using namespace testing_support;
using nlohmann::json;

// Workplace writes these 16 bytes before a session, and Appended() cuts off exactly that many.
// Both use this one constant, so the header text may change freely, but a second copy of it would
// put the cut in the wrong place.
constexpr const char* kHeader = "      HEADER\r\n\r\n";

// A working folder with the program's own catalogues and a results file that
// holds its header, as after registration.
struct Workplace : CatalogueFolder {
  // The base class is constructed first, so dir already exists here. ReportFileName is state
  // shared through shell::Run(). Each new Workplace sets it again, so a test that runs an
  // interactive entry must build its Workplace before the session starts.
  Workplace() {
    dir.Write("test.res", kHeader);
    shell::Run().ReportFileName = "test.res";
  }
  // What the interactive entry appended to the results file.
  std::string Appended() const { return dir.Read("test.res").substr(std::string(kHeader).size()); }
};

// Drops a CR only when an LF directly follows it, so a lone CR or one at the very end stays:
// "a\r\nb\rc" becomes "a\nb\rc". The test of i + 1 keeps the look-ahead inside the text.
std::string Lf(std::string text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  return out;
}

// getline takes the LF away, and a final LF adds no empty line, so a text of 23 ended lines gives
// 23 elements. An empty text gives none. A CR is kept, so CP866 output would need Lf first to
// match plain lines.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The transistor-kind list and the pager.
const Keys kBipolar = Enter();
// The cursor starts on the bipolar entry, so one step down reaches the field-effect one. kBipolar
// is therefore a bare Enter.
const Keys kFieldEffect = Down() + Enter();
const Keys kLeavePager = Esc();

// Both numbers count from 1 while the cursor starts on the first entry, hence the minus one.
// Choose(3, 2) is two steps down and Enter for the magnetic antenna, then one step down and Enter
// for AM. The antenna list is asked first, so the two parts cannot be swapped.
Keys Choose(int antenna, int modulation) { return Down(antenna - 1) + Enter() + Down(modulation - 1) + Enter(); }
// Types a value and moves on. In the key scripts a bare Enter stands where a field keeps its
// default, and the matching document simply leaves that field out.
Keys Field(std::string_view typed) { return Type(typed) + Enter(); }

// Gives RunYParameters the argument-free form that ParityCase::entry needs. The results passed
// back through y and frequency are dropped, because the test looks at the results file instead.
void YParametersEntry() {
  calc::YParameters y;
  core::Real frequency = 0;
  dialogue::RunYParameters(true, y, frequency);
}
// The name must be the one Workplace wrote the header to, since Appended() reads that file. The
// pictures and the netlist of the session are then found as test.pcx, test.png and test.cir.
void FilterEntry() { dialogue::RunFilterCalculation("test.res"); }

// One calculation told twice: as keys for an interactive entry and as a document for batch mode.
// The two must state the same inputs, and a default must be skipped on both sides, or the byte
// comparison fails for a reason that lies in the table.
struct ParityCase {
  const char* name;
  std::function<void()> entry;
  Keys keys;
  std::string document;
};

// The same inputs typed into the dialogues and written in a document give the
// same bytes in the results file and on standard output.
TEST(BatchParity, EveryCalculationGivesTheResultsFileBytesOfTheInteractiveRun) {
  // The key scripts depend on the order of the catalogues. Down(4) must land on КТ368А and Down(2)
  // on КТ339А, because the document picks the same transistor by name. In the field-effect list
  // Down(6) reaches the entry for a new transistor, which a document writes as an object: {} when
  // all its defaults are kept. Adding a catalogue line above one of these shifts the choice.
  const ParityCase cases[] = {
      {"Y-parameters, bipolar from the catalogue", YParametersEntry,
       kBipolar + Field("37.5") + Space() + Down(4) + Enter() + kLeavePager,
       R"({"calculation": "y-parameters", "kind": "bipolar", "F": 37.5, "transistor": "КТ368А"})"},
      {"Y-parameters, field-effect typed in", YParametersEntry,
       kFieldEffect + Field("123.4") + Space() + Down(6) + Enter() + Field("КП901") + Enter() + Field("5e9") + Enter() +
           Field("25") + Enter() + Field("3.3") + Enter() + Field("12.5") + Space() + kLeavePager,
       R"({"calculation": "y-parameters", "kind": "field-effect", "F": 123.4,
           "transistor": {"name": "КП901", "R_zi": 5e9, "R_i": 25, "C_zio": 3.3, "S": 12.5}})"},
      {"allowable, FM unmatched", dialogue::RunAllowableNoiseFigure,
       Choose(1, 1) + Field("12") + Enter() + Field("15") + Enter() + Field("50") + Space() + kLeavePager,
       R"({"calculation": "allowable-noise", "antenna": "unmatched", "modulation": "FM",
           "Ea": 12, "Fv": 15, "rA": 50})"},
      {"allowable, FM matched, EMF given", dialogue::RunAllowableNoiseFigure,
       Choose(2, 1) + Field("0") + Field("2.5") + Enter(3) + Space() + kLeavePager,
       R"({"calculation": "allowable-noise", "antenna": "matched", "modulation": "FM", "Pc": 0, "Ea": 2.5})"},
      {"allowable, AM unmatched, defaults", dialogue::RunAllowableNoiseFigure,
       Choose(1, 2) + Enter(4) + Space() + kLeavePager,
       R"({"calculation": "allowable-noise", "antenna": "unmatched", "modulation": "AM"})"},
      {"allowable, AM matched, power given", dialogue::RunAllowableNoiseFigure,
       Choose(2, 2) + Field("3") + Field("500") + Enter() + Space() + kLeavePager,
       R"({"calculation": "allowable-noise", "antenna": "matched", "modulation": "AM", "Pc": 3, "D": 500})"},
      {"allowable, AM magnetic, bipolar", dialogue::RunAllowableNoiseFigure,
       Choose(3, 2) + Field("12") + Enter(7) + Space() + kBipolar + Field("12") + Space() + Down(2) + Enter() +
           kLeavePager,
       R"({"calculation": "allowable-noise", "antenna": "magnetic", "modulation": "AM", "f": 12,
           "kind": "bipolar", "transistor": "КТ339А"})"},
      {"allowable, FM magnetic, field-effect", dialogue::RunAllowableNoiseFigure,
       Choose(3, 1) + Enter(8) + Space() + kFieldEffect + Field("20") + Space() + Down() + Enter() + kLeavePager,
       R"({"calculation": "allowable-noise", "antenna": "magnetic", "modulation": "FM", "f": 20,
           "kind": "field-effect", "transistor": "КП303Е"})"},
      {"real noise, bipolar", dialogue::RunRealNoiseFigure,
       kBipolar + Field("0.3") + Enter() + Field("0.02") + Enter() + Field("25") + Field("2") + Space() + Down() +
           Enter() + kLeavePager,
       R"({"calculation": "real-noise", "kind": "bipolar", "M": 0.3, "G_i": 0.02, "F": 25, "I_k": 2,
           "transistor": "КТ325В"})"},
      {"real noise, bipolar without a source", dialogue::RunRealNoiseFigure,
       kBipolar + Enter(2) + Field("0") + Enter(3) + Space() + Enter() + kLeavePager,
       R"({"calculation": "real-noise", "kind": "bipolar", "G_i": 0, "transistor": "КТ315Б"})"},
      {"real noise, field-effect, new transistor's defaults", dialogue::RunRealNoiseFigure,
       kFieldEffect + Enter(5) + Space() + Down(6) + Enter() + Enter(9) + Space() + kLeavePager,
       R"({"calculation": "real-noise", "kind": "field-effect", "transistor": {}})"},
      {"filter", FilterEntry,
       Field("5000") + Enter() + Field("0.2") + Enter(2) + Field("120") + Enter() + Space() + Field("5000") +
           Field("4000") + Field("40") + Enter() + Field("3") + Field("4000") + Field("6000") + Field("50") + Space() +
           kLeavePager + Space(),
       R"({"calculation": "filter", "F": 5000, "n": 0.2, "Ck": 120, "Fc": 5000, "dFsp": 4000, "Se": 40,
           "Nmax": 3, "Fstart": 4000, "Fend": 6000, "Fstep": 50})"},
  };
  // A fresh Workplace for each case keeps Appended() down to the report of that case alone.
  for (const ParityCase& c : cases) {
    SCOPED_TRACE(c.name);
    Workplace w;
    // The session must have finished with no key left over. A script that is too short or too long
    // means that the keys went to other fields than intended, and comparing the reports would then
    // say nothing, so both checks stop the test.
    const SessionResult session = RunWithKeys(c.keys, c.entry);
    ASSERT_TRUE(session.finished);
    ASSERT_EQ(session.keys_left, 0u);
    const std::string appended = w.Appended();
    // Guards against an empty success: if neither side wrote anything, the texts would be equal
    // too.
    ASSERT_GT(appended.size(), 200u);

    // With --cp866 the bytes are compared as they stand, CRLF line ends included. appended was
    // read beforehand, so it holds the interactive part only.
    const BatchRun cp866 = Batch({"--cp866", "-"}, c.document);
    EXPECT_EQ(cp866.code, 0) << cp866.err;
    EXPECT_EQ(cp866.out, appended);
    // Without --cp866: the same lines in UTF-8, each ended by LF.
    const BatchRun utf8 = Batch({"-"}, c.document);
    // The line ends are converted while the text is still CP866. CR and LF are single ASCII bytes
    // there, so the order of the two conversions does not disturb the other characters.
    EXPECT_EQ(utf8.out, core::Cp866ToUtf8(Lf(appended)));
    EXPECT_EQ(utf8.err, "");
  }
}

// The interactive session runs once and leaves its pictures and netlist as test.*. Batch mode then
// writes batch.* beside them from the same defaults, so the pairs can be compared byte for byte
// without either overwriting the other.
TEST(BatchParity, FilterPlotPicturesAreThoseOfTheInteractiveRun) {
  Workplace w;
  // The dialogue has two forms, of seven and of eight fields, each confirmed with Space. Enter on
  // every field keeps its default, which is what a document with no fields besides "calculation"
  // asks for.
  const Keys defaults = Enter(7) + Space() + Enter(8) + Space() + kLeavePager + Space();
  ASSERT_TRUE(RunWithKeys(defaults, FilterEntry).finished);
  const std::string document = R"({"calculation": "filter"})";
  // The picture format follows from the extension of the name given to --plot, so each extension
  // is compared with the interactive picture of the same kind.
  for (const char* extension : {"pcx", "png"}) {
    SCOPED_TRACE(extension);
    const std::string name = std::string("batch.") + extension;
    const BatchRun run = Batch({"--plot", name, "-"}, document);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(w.dir.Read(name), w.dir.Read(std::string("test.") + extension));
    // The report still goes to standard output.
    EXPECT_EQ(run.out, core::Cp866ToUtf8(Lf(w.Appended())));
  }
  // The netlist beside the pictures is the one batch mode writes, for the
  // default terminating resistance.
  const BatchRun spice = Batch({"--spice", "batch.cir", "-"}, document);
  ASSERT_EQ(spice.code, 0) << spice.err;
  EXPECT_EQ(w.dir.Read("batch.cir"), w.dir.Read("test.cir"));
  // The sweep in the netlist is the response table in hertz: 22 points from 9000 to 11100 kHz lie
  // 2100 / 21 = 100 kHz apart. The line ends in the pattern make it match a whole line, not a part
  // of one.
  EXPECT_NE(w.dir.Read("test.cir").find("\n.ac lin 22 9.000000000000000e+06 1.110000000000000e+07\n"),
            std::string::npos);
}

// Shared by the tables of documents that are refused. Each text in expected is searched for by
// itself, so the order of the pieces within the message is not checked.
struct ErrorCase {
  const char* name;
  std::string document;
  std::vector<std::string> expected;  // all in the message
};

TEST(BatchErrors, DocumentsThatCannotBeRunAreToldWithExitCode1AndNoOutput) {
  const ErrorCase cases[] = {
      {"range of the working frequency",
       R"({"calculation": "y-parameters", "kind": "bipolar", "F": 2000, "transistor": "КТ315Б"})",
       {"calculation 1 (y-parameters)", "F = 2000 MHz", "out of range", "0.01 to 1000 MHz"}},
      {"range of a transistor's data",
       R"({"calculation": "y-parameters", "kind": "bipolar", "transistor": {"h21": 0.5}})",
       {"calculation 1 (y-parameters), transistor", "h21 = 0.5", "1 to 500"}},
      {"a resistance that is divided by",
       R"({"calculation": "allowable-noise", "antenna": "unmatched", "modulation": "AM", "rA": 0})",
       {"calculation 1 (allowable-noise)", "rA = 0 Ω", "above 0 up to 100 Ω"}},
      {"the working frequency of case 5 suits both forms",
       R"({"calculation": "allowable-noise", "antenna": "magnetic", "modulation": "AM", "f": 5000,
           "kind": "bipolar", "transistor": "КТ315Б"})",
       {"f = 5000 MHz", "0.05 to 1000 MHz"}},
      {"second calculation named",
       R"([{"calculation": "filter"}, {"calculation": "filter", "Se": 10}])",
       {"calculation 2 (filter)", "Se = 10 dB", "20 to 100 dB"}},
      {"whole number", R"({"calculation": "filter", "Nmax": 2.5})", {"Nmax = 2.5", "whole numbers 1 to 4"}},
      {"too many table points", R"({"calculation": "filter", "Fstep": 1})", {"2002 points", "at most 1000"}},
      {"terminating resistance", R"({"calculation": "filter", "R0": 0.5})",
       {"calculation 1 (filter)", "R0 = 0.5 Ω", "out of range", "1 to 1e+06 Ω"}},
      {"unknown field", R"({"calculation": "real-noise", "kind": "field-effect", "I_k": 5, "transistor": {}})",
       {"calculation 1 (real-noise)", "unknown field \"I_k\"", "M, N, G_i, Go, F, transistor"}},
      {"unknown field of a transistor",
       R"({"calculation": "y-parameters", "kind": "bipolar", "transistor": {"hfe": 50}})",
       {"transistor: unknown field \"hfe\""}},
      {"EMF with a power", R"({"calculation": "allowable-noise", "antenna": "matched", "modulation": "AM", "Ea": 5})",
       {"Ea is taken only when", "Pc = 0.5 pW"}},
      {"unknown transistor name",
       R"({"calculation": "real-noise", "kind": "bipolar", "transistor": "КТ999"})",
       {"transistor \"КТ999\" is not in the bipolar catalogue tavik_b.dat", "КТ315Б, КТ325В"}},
      {"a field-effect name in the bipolar catalogue",
       R"({"calculation": "y-parameters", "kind": "bipolar", "transistor": "КП303Е"})",
       {"not in the bipolar catalogue"}},
      {"missing transistor", R"({"calculation": "y-parameters", "kind": "bipolar"})",
       {"\"transistor\" is missing"}},
      {"missing kind", R"({"calculation": "y-parameters", "transistor": {}})",
       {"\"kind\" is missing", "\"bipolar\", \"field-effect\""}},
      {"text for a number", R"({"calculation": "filter", "Fc": "10000"})", {"Fc must be a number in kHz, not \"10000\""}},
      {"unknown calculation", R"({"calculation": "noise"})",
       {"calculation 1:", "\"noise\" is not one of", "\"y-parameters\""}},
      {"malformed JSON", "{\"calculation\": \"filter\",\n  \"Fc\": 10000,,\n}",
       {"standard input: malformed JSON", "line 2, column 15"}},
      {"not JSON at all", "Fc = 10000", {"malformed JSON", "line 1, column 1"}},
      {"a field given twice", R"({"calculation": "filter", "Se": 30, "Se": 40})",
       {"standard input: the field \"Se\" is given twice in one object"}},
      {"a transistor's field given twice",
       R"([{"calculation": "filter"}, {"calculation": "y-parameters", "kind": "bipolar",
           "transistor": {"h21": 50, "h21": 60}}])",
       {"the field \"h21\" is given twice"}},
      {"no calculation", "[]", {"holds no calculation"}},
      {"a calculation that is no object", R"([{"calculation": "filter"}, 5])", {"calculation 2: must be a JSON object"}},
      {"a design that makes no sense", R"({"calculation": "filter", "d0": 0.3, "m": 0, "n": 0, "dFsp": 1000})",
       {"calculation 1 (filter): cannot be calculated", "меньше единицы", "Уменьшите d_е"}},
      {"sweep going down",
       R"({"calculation": "y-parameters", "kind": "bipolar", "F": {"from": 20, "to": 10, "step": 1}, "transistor": {}})",
       {"calculation 1 (y-parameters), F: to = 10 MHz is below from = 20 MHz"}},
      {"sweep step of 0",
       R"({"calculation": "y-parameters", "kind": "bipolar", "F": {"from": 1, "to": 10, "step": 0}, "transistor": {}})",
       {"step = 0 MHz", "above 0 up to 1000 MHz"}},
      {"sweep of too many points",
       R"({"calculation": "y-parameters", "kind": "bipolar", "transistor": {},
           "F": {"from": 0.01, "to": 1000, "step": 0.001}})",
       {"999991 points", "at most 100000"}},
      {"sweep steps the stored frequencies cannot tell apart",
       R"({"calculation": "y-parameters", "kind": "bipolar", "transistor": {},
           "F": {"from": 999.9999999, "to": 1000, "step": 1e-12}})",
       {"too small to tell the frequencies apart"}},
      {"sweep without a step",
       R"({"calculation": "y-parameters", "kind": "bipolar", "F": {"from": 1, "to": 10}, "transistor": {}})",
       {"\"step\" of the sweep is missing"}},
      {"name without a CP866 form",
       R"({"calculation": "y-parameters", "kind": "bipolar", "transistor": {"name": "KT€1"}})",
       {"name = \"KT€1\"", "no CP866 form"}},
  };
  // Each case gets its own results file with nothing but the header, so the last check sees what
  // this document alone caused.
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    Workplace w;
    const BatchRun run = Batch({"-"}, c.document);
    EXPECT_EQ(run.code, batch::kDocumentFailed);
    // A refused document prints nothing on standard output, so a reader of the output never gets
    // half a report. The message goes to standard error with the program's prefix.
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with("tavik batch: ")) << run.err;
    for (const std::string& part : c.expected) EXPECT_NE(run.err.find(part), std::string::npos) << run.err;
    EXPECT_EQ(w.Appended(), "");  // nothing goes to a results file
  }
}

// The shortest text that reads back as the same stored real, at the edges:
// values that saturate or vanish, powers of two, repeating fractions.
TEST(BatchNumbers, ShortestTextOfAStoredReal) {
  // value is long double so that it can lie beyond the range of the stored real, or between two of
  // its values, before NumberText rounds it.
  struct Case {
    long double value;
    const char* text;
  };
  // The shortest text need only round to the same stored real. 123456789012.345 lies between 2^36
  // and 2^37, where stored values are 0.125 apart, so it is kept as 123456789012.375.
  // "123456789012.4" rounds to that same value, while the text without a decimal would give
  // 123456789012. At the low end the smallest nonzero value is 2^-128, about 2.9e-39, so 3e-39
  // survives and 1e-40 becomes 0.
  const Case cases[] = {
      {0, "0"},
      {1e39L, "2e+38"},  // beyond the largest stored real, which "2e+38" reads as too
      {-1e39L, "-2e+38"},
      {1e-40L, "0"},
      {3e-39L, "3e-39"},
      {1.7014118346e38L, "1.7014118346e+38"},
      {0.1L, "0.1"},
      {1.9L, "1.9"},
      {1e-5L, "1e-05"},
      {9000, "9000"},
      {1.0L / 3, "0.3333333333335"},
      {2.0L / 3 * 1e-20L, "6.66666666667e-21"},
      {0x1p100L, "1.267650600228e+30"},
      {0x1p-100L, "7.88860905221e-31"},
      {0x1p-100L * (1 - 1e-12L), "7.8886090522e-31"},
      {123456789012.345L, "123456789012.4"},
      {6.02214076e23L, "6.02214076e+23"},
  };
  for (const Case& c : cases) EXPECT_EQ(batch::NumberText(c.value), c.text) << static_cast<double>(c.value);
}

// An array of very many objects is read in a time that grows with its size
// (the library's reader with a callback took hours over a million).
TEST(BatchErrors, AnArrayOfManyObjectsIsReadQuickly) {
  // Builds an array of a million empty objects, 3000001 bytes in all. That is far below the size
  // limit, so the document does get parsed.
  std::string document = "[";
  for (int i = 0; i < 1000000; ++i) document += i == 0 ? "{}" : ",{}";
  document += "]";
  const auto start = std::chrono::steady_clock::now();
  const BatchRun run = Batch({"-"}, document);
  // The bound is wide on purpose of the check: it separates growth in proportion to the size from
  // quadratic growth, and a slow machine still passes.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  // An empty object is valid JSON but names no calculation, so the run fails on the first element,
  // after the whole array was read.
  EXPECT_EQ(run.code, batch::kDocumentFailed);
  EXPECT_NE(run.err.find("calculation 1: the field \"calculation\" is missing"), std::string::npos) << run.err;
}

// A long array runs on several threads: its output is that of each
// calculation alone, in document order, and of two that fail the first in
// document order is told.
TEST(BatchInput, ALongArrayKeepsTheOrderOfItsCalculations) {
  Workplace w;
  // Each text holds exactly one % sign, which is replaced by a number below. Neighbours in the
  // array are of different kinds, so results in the wrong order show up at once.
  const std::vector<std::string> kinds = {
      R"({"calculation": "y-parameters", "kind": "bipolar", "F": %, "transistor": "КТ368А"})",
      R"({"calculation": "allowable-noise", "antenna": "unmatched", "modulation": "FM", "Ea": %})",
      R"({"calculation": "real-noise", "kind": "field-effect", "F": %, "transistor": {}})",
  };
  std::vector<std::string> calculations;
  for (int i = 0; i < 300; ++i) {
    std::string c = kinds[static_cast<std::size_t>(i) % kinds.size()];
    // The numbers run from 1 to 50 and the kinds repeat every three, so the same document comes
    // back only after 150 places. Two results that change places within that distance therefore
    // differ in text.
    c.replace(c.find('%'), 1, std::to_string(1 + i % 50));
    calculations.push_back(c);
  }
  // CP866 reports are simply joined end to end, while JSON results are wrapped in an array, so the
  // expected text is built in two ways.
  for (const char* format : {"--cp866", "--json"}) {
    SCOPED_TRACE(format);
    std::string document = "[", expected = std::string(format) == "--json" ? "[\n  " : "";
    for (std::size_t i = 0; i < calculations.size(); ++i) {
      document += (i > 0 ? "," : "") + calculations[i];
      // Every calculation is run alone first. Its output is the reference, and the array must
      // reproduce it whatever order the threads finish in.
      const BatchRun alone = Batch({format, "-"}, calculations[i]);
      ASSERT_EQ(alone.code, batch::kDone) << alone.err;
      if (std::string(format) == "--json") {
        std::string indented;
        // Turns the output of a single run into an element of the array: the final line end is
        // left out, and each inner one gets two more spaces of indent. "{\n  \"a\": 1\n}\n"
        // becomes "{\n    \"a\": 1\n  }".
        for (std::size_t k = 0; k + 1 < alone.out.size(); ++k) indented += alone.out[k] == '\n' ? "\n  " : std::string(1, alone.out[k]);
        expected += (i > 0 ? ",\n  " : "") + indented;
      } else {
        expected += alone.out;
      }
    }
    if (std::string(format) == "--json") expected += "\n]\n";
    const BatchRun all = Batch({format, "-"}, document + "]");
    ASSERT_EQ(all.code, batch::kDone) << all.err;
    // Compared with == inside EXPECT_TRUE, so a failure prints one line and not two texts of 300
    // reports.
    EXPECT_TRUE(all.out == expected) << "the array's output is not its calculations' outputs in order";
  }
  // Index 149 is calculation 150 and index 179 is calculation 180, as messages count from 1. Both
  // are out of range, with different Se values, so the message shows which one was reported. It
  // must be Se = 10 even if a thread meets the later one first.
  calculations[149] = R"({"calculation": "filter", "Se": 10})";
  calculations[179] = R"({"calculation": "filter", "Se": 11})";
  std::string document = "[";
  for (std::size_t i = 0; i < calculations.size(); ++i) document += (i > 0 ? "," : "") + calculations[i];
  const BatchRun failed = Batch({"-"}, document + "]");
  EXPECT_EQ(failed.code, batch::kDocumentFailed);
  // The 149 good calculations before the failing one leave no output either: results are held back
  // until the whole array has succeeded.
  EXPECT_EQ(failed.out, "");
  EXPECT_NE(failed.err.find("calculation 150 (filter): Se = 10 dB"), std::string::npos) << failed.err;
}

// Documents made to break the reader: each ends with a message and exit 1,
// and no control byte of the document reaches the terminal.
TEST(BatchErrors, HostileDocumentsAreToldSafely) {
  // Ten million characters stay below the size limit, so this text reaches the JSON reader and the
  // code that shortens messages, not the check of the document's size.
  const std::string huge(10'000'000, 'x');
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  struct Case {
    const char* name;
    std::string document;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"a number beyond the reader's range", R"({"calculation": "filter", "Fc": 1e99999})",
       {"malformed JSON", "number overflow", "1e99999"}},
      {"a NUL byte, after which the reader would stop",
       std::string(R"({"calculation": "filter"})") + std::string(1, '\0') + "garbage",
       {"malformed JSON: a NUL byte at line 1, column 26"}},
      {"control characters in a text", R"({"calculation": "filter", "Fc": "\u001b[2J\u0007\n"})",
       {R"(Fc must be a number in kHz, not "\u001b[2J\u0007\n")"}},
      {"a C1 control and DEL", R"({"calculation": "filter", "Fc": "\u009b31m\u007f"})", {R"(not "\u009b31m\u007f")"}},
      {"control characters in a field's name", R"({"calculation": "filter", "\u001b]0;t\u0007": 1})",
       {R"(unknown field "\u001b]0;t\u0007")"}},
      {"a control character in a text that a report would hold",
       R"({"calculation": "y-parameters", "kind": "bipolar", "transistor": {"name": "KT\u001b[5m"}})",
       {R"(name = "KT\u001b[5m" has a control character)"}},
      {"a raw control byte in the text the reader quotes", "{\"calculation\": \x1b[2J}", {"invalid literal", "<U+001B>"}},
      {"a huge string", R"({"calculation": "filter", "Fc": ")" + huge + R"("})",
       {"not \"" + std::string(80, 'x') + "…\""}},
      {"a huge unterminated string", R"({"calculation": "filter", "Fc": ")" + huge, {"malformed JSON", "…"}},
      {"nesting without end", deep, {"malformed JSON: arrays and objects nested deeper than 64 levels"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Workplace w;
    const BatchRun run = Batch({"-"}, c.document);
    EXPECT_EQ(run.code, batch::kDocumentFailed);
    EXPECT_EQ(run.out, "");
    // The message printed on a failure is cut to 400 bytes, since an unshortened one could be as
    // long as the document.
    for (const std::string& part : c.expected) EXPECT_NE(run.err.find(part), std::string::npos) << run.err.substr(0, 400);
    // Holds for the documents of ten million characters too, so the length of a message does not
    // follow the length of the input.
    EXPECT_LT(run.err.size(), 1000u);
    // The line end that closes the message is itself below 0x20 and would fail the check that
    // follows.
    const std::string message = run.err.substr(0, run.err.size() - 1);  // without its line end
    // The cast matters: where char is signed, the bytes of UTF-8 text from 0x80 up are negative
    // and would count as below 0x20.
    EXPECT_TRUE(std::none_of(message.begin(), message.end(), [](char ch) {
      return static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F;
    })) << message.substr(0, 400);
    // U+009B is written in UTF-8 as C2 9B. Both bytes are above 0x7F, so the check byte by byte
    // cannot see this control character and it is searched for separately.
    EXPECT_EQ(message.find("\xC2\x9B"), std::string::npos);
  }
}

// A document over the size limit is refused from its size, before it is read;
// a read error is told as one, not as a document cut short.
TEST(BatchErrors, ADocumentTooLargeOrUnreadable) {
  Workplace w;
  {
    // Creates an empty file. The inner block closes it before resize_file stretches it to one byte
    // over the limit, which needs no data to be written.
    std::ofstream sparse("large.json");
  }
  std::filesystem::resize_file(w.dir.path() / "large.json", batch::kMaxDocumentBytes + 1);
  const BatchRun large = Batch({"large.json"});
  EXPECT_EQ(large.code, batch::kDocumentFailed);
  EXPECT_NE(large.err.find("the document large.json is larger than 64 MB; it is not read"), std::string::npos)
      << large.err;

  // Standard input that goes on past the limit.
  const BatchRun endless = Batch({"-"}, std::string(batch::kMaxDocumentBytes + 10, ' '));
  // Standard input has no size to ask for beforehand, so the limit must act while reading. Spaces
  // alone are no JSON document, and yet the message is about the size, so the limit is applied
  // before parsing.
  EXPECT_EQ(endless.code, batch::kDocumentFailed);
  EXPECT_NE(endless.err.find("larger than 64 MB"), std::string::npos) << endless.err;

  // A stream that fails part of the way (a lost network share).
  struct Failing : std::streambuf {
    // The piece handed out before the failure is the start of a valid document. If the error went
    // unnoticed, it would look like JSON that ends too early.
    std::string text = R"({"calculation": )";
    bool given = false;
    // The first call hands over the whole text as the buffer, and the second, made when that is
    // used up, throws. std::istream catches the exception and sets badbit, so a reader that looks
    // only for the end of the input would miss it.
    int_type underflow() override {
      if (given) throw std::runtime_error("read error");
      given = true;
      setg(text.data(), text.data(), text.data() + text.size());
      return traits_type::to_int_type(text[0]);
    }
  } failing;
  std::istream in(&failing);
  std::ostringstream out, err;
  // Calls RunBatch directly, because the document must come from this stream and not from a
  // string.
  EXPECT_EQ(batch::RunBatch({"-"}, in, out, err), batch::kDocumentFailed);
  EXPECT_NE(err.str().find("cannot read the document from standard input"), std::string::npos) << err.str();
  // Separates the two failures: a fragment taken for a complete document would be reported as
  // malformed JSON.
  EXPECT_EQ(err.str().find("malformed"), std::string::npos) << err.str();
}

TEST(BatchErrors, TransistorDataThatMakeTheCalculationImpossible) {
  // A catalogue line whose collector capacitance reads as 0 (the number stands
  // left in its column).
  Workplace w;
  // Replaces the whole catalogue by one line, converted to CP866 as the catalogue file is stored.
  // КТ000 is then the only name that can be found.
  w.dir.Write("tavik_b.dat", core::Utf8ToCp866("КТ000    n-p-n  100    900   15 0     3  10\r\n"));
  // The three calculations that take a bipolar transistor by name must all refuse the same data,
  // so the message is expected from each of them.
  for (const char* document :
       {R"({"calculation": "y-parameters", "kind": "bipolar", "transistor": "КТ000"})",
        R"({"calculation": "real-noise", "kind": "bipolar", "transistor": "КТ000"})",
        R"({"calculation": "allowable-noise", "antenna": "magnetic", "modulation": "FM", "kind": "bipolar",
            "transistor": "КТ000"})"}) {
    const BatchRun run = Batch({"-"}, document);
    EXPECT_EQ(run.code, batch::kDocumentFailed) << document;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("cannot be calculated: РАСЧЕТ НЕВОЗМОЖЕН Транзистор КТ000:"), std::string::npos)
        << run.err;
  }
  // An empty catalogue: no name can be looked up in it.
  w.dir.Write("tavik_b.dat", "");
  // Against an empty catalogue even a name from the usual one is not reported as unknown. The
  // message is about the file, since no list of names could be offered.
  const BatchRun run = Batch({"-"}, R"({"calculation": "y-parameters", "kind": "bipolar", "transistor": "КТ315Б"})");
  EXPECT_EQ(run.code, batch::kDocumentFailed);
  EXPECT_NE(run.err.find("the bipolar catalogue tavik_b.dat is missing or empty"), std::string::npos) << run.err;
  // One too large to read (a sparse file past the limit) is told as such.
  std::filesystem::resize_file(w.dir.path() / "tavik_b.dat", core::kMaxTextFileBytes + 1);
  // The file was emptied just above, so stretching it past the limit gives a file of NUL bytes. It
  // is neither missing nor empty, and the message must say that it cannot be read.
  const BatchRun large = Batch({"-"}, R"({"calculation": "y-parameters", "kind": "bipolar", "transistor": "КТ315Б"})");
  EXPECT_EQ(large.code, batch::kDocumentFailed);
  EXPECT_NE(large.err.find("the bipolar catalogue tavik_b.dat cannot be read: файл слишком велик: больше 64 МБ"),
            std::string::npos)
      << large.err;
}

// Exit code 2 is kept for options that do not fit together or do not fit the document, and 1 for
// what is wrong in the document or its files.
TEST(BatchErrors, UsageErrorsExitWith2) {
  Workplace w;
  const std::string filter = R"({"calculation": "filter"})";
  const std::string yparams = R"({"calculation": "y-parameters", "kind": "bipolar", "transistor": {}})";
  const std::string sweep =
      R"({"calculation": "y-parameters", "kind": "bipolar", "transistor": {}, "F": {"from": 1, "to": 3, "step": 1}})";
  struct Case {
    std::vector<std::string> args;
    std::string document;
    std::string expected;
  };
  // Some of these cases can be decided from the options alone, others only once the document is
  // known: --plot counts the filter calculations, 0 in one case and 2 in the other. A sweep must
  // stand alone in its document whether it comes first or last and also with --cp866, so the two
  // array cases put it at either end.
  const Case cases[] = {
      {{}, "", "document is required"},
      {{"a.json", "b.json"}, "", "tavik batch: "},
      {{"--xml", "-"}, filter, "--xml"},
      {{"--json", "--cp866", "-"}, filter, "excludes"},
      {{"--csv", "--json", "-"}, filter, "excludes"},
      {{"--plot", "plot.gif", "-"}, filter, ".png or .pcx"},
      {{"--plot", "plot.png", "-"}, yparams, "exactly one filter calculation; this one has 0"},
      {{"--plot", "plot.png", "-"}, "[" + filter + "," + filter + "]", "this one has 2"},
      {{"--csv", "-"}, yparams, "--csv needs a document of one filter calculation"},
      {{"--csv", "-"}, "[" + filter + "," + yparams + "]", "--csv needs"},
      {{"-"}, "[" + sweep + "," + yparams + "]", "must be the document's only calculation"},
      {{"--cp866", "-"}, "[" + filter + "," + sweep + "]", "must be the document's only calculation"},
      {{"--spice", "f.cir", "-"}, yparams, "--spice needs a document with exactly one filter calculation"},
      {{"--touchstone", "s", "-"}, yparams, "need a Y-parameter sweep"},
      {{"--touchstone", "z", "-"}, sweep, "--touchstone"},
      {{"--z0", "75", "-"}, sweep, "--z0 goes with --touchstone s"},
  };
  for (const Case& c : cases) {
    const BatchRun run = Batch(c.args, c.document);
    // The expected text serves as the label of the case, as these cases have no name.
    EXPECT_EQ(run.code, batch::kUsageError) << c.expected;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.expected), std::string::npos) << run.err;
  }
  // Three cases asked for plot.png and were refused, so the options must be checked before the
  // picture is written.
  EXPECT_FALSE(w.dir.Exists("plot.png"));
  // --help is no error.
  const BatchRun help = Batch({"--help"});
  // Help goes to standard output with code 0, unlike the case without arguments, which is an
  // error.
  EXPECT_EQ(help.code, batch::kDone);
  EXPECT_NE(help.out.find("--plot"), std::string::npos);
}

TEST(BatchErrors, FilesThatCannotBeReadOrWritten) {
  Workplace w;
  const BatchRun missing = Batch({"no-such.json"});
  EXPECT_EQ(missing.code, batch::kDocumentFailed);
  EXPECT_NE(missing.err.find("cannot read the document no-such.json"), std::string::npos) << missing.err;
  // On some systems a directory can be opened as a file and fails only at the first read. It must
  // end in the same message as a document that does not exist.
  std::filesystem::create_directory(w.dir.path() / "folder.json");
  const BatchRun folder = Batch({"folder.json"});
  EXPECT_EQ(folder.code, batch::kDocumentFailed);
  EXPECT_NE(folder.err.find("cannot read the document folder.json"), std::string::npos) << folder.err;

  // A picture that cannot be written fails the whole run and holds the report back, so standard
  // output never suggests a success. The message repeats the option and the path as they were
  // given.
  const BatchRun picture = Batch({"--plot", "no/such/folder/plot.pcx", "-"}, R"({"calculation": "filter"})");
  EXPECT_EQ(picture.code, batch::kDocumentFailed);
  EXPECT_EQ(picture.out, "");
  EXPECT_NE(picture.err.find("--plot no/such/folder/plot.pcx"), std::string::npos) << picture.err;

  // The netlist follows the same rule as the picture.
  const BatchRun netlist = Batch({"--spice", "no/such/folder/f.cir", "-"}, R"({"calculation": "filter"})");
  EXPECT_EQ(netlist.code, batch::kDocumentFailed);
  EXPECT_EQ(netlist.out, "");
  EXPECT_NE(netlist.err.find("--spice no/such/folder/f.cir: "), std::string::npos)
      << netlist.err;

  // A reference impedance out of range, as a field of the sweep's calculation.
  const std::string sweep =
      R"({"calculation": "y-parameters", "kind": "bipolar", "transistor": {}, "F": {"from": 1, "to": 3, "step": 1}})";
  // Zero, a negative value, a value above 1e6 and NaN are refused with exit code 1 and the allowed
  // range, as a field of the document would be. NaN needs care: it compares false with both
  // limits, so a check written as "below the lowest or above the highest" would let it through.
  for (const char* z0 : {"0", "-50", "2e6", "nan"}) {
    const BatchRun z = Batch({"--touchstone", "s", "--z0", z0, "-"}, sweep);
    EXPECT_EQ(z.code, batch::kDocumentFailed) << z0;
    EXPECT_EQ(z.out, "");
    EXPECT_NE(z.err.find("calculation 1 (y-parameters): z0 = "), std::string::npos) << z.err;
    EXPECT_NE(z.err.find("allowed: 0.001 to 1e+06 Ω"), std::string::npos) << z.err;
  }

  // A FIFO in place of the picture is never opened (that would wait for a reader).
  ASSERT_EQ(::mkfifo("fifo.png", 0600), 0);
  // Opening a FIFO for writing blocks until something opens it for reading, and nothing here ever
  // does. A run that opened it would hang the test, so the kind of the file has to be found out
  // first.
  const BatchRun fifo = Batch({"--plot", "fifo.png", "-"}, R"({"calculation": "filter"})");
  EXPECT_EQ(fifo.code, batch::kDocumentFailed);
  EXPECT_NE(fifo.err.find("--plot fifo.png: это именованный канал, а не файл"), std::string::npos) << fifo.err;

  // Standard output that takes nothing (a full disk, a closed pipe): the run
  // fails, and the picture is not left behind.
  for (const char* plot : {"plot.png", "plot.pcx"}) {
    std::istringstream in(R"({"calculation": "filter"})");
    // A stream without a buffer has badbit set from the start, so every write to it fails. The
    // calculation and the picture succeed, and only the last step goes wrong.
    std::ostream nowhere(nullptr);
    std::ostringstream err;
    EXPECT_EQ(batch::RunBatch({"--plot", plot, "-"}, in, nowhere, err), batch::kDocumentFailed);
    EXPECT_NE(err.str().find("cannot write the output"), std::string::npos);
    // By the time the output fails the picture may already be on disk, so the run has to take it
    // back. Both formats are tried.
    EXPECT_FALSE(w.dir.Exists(plot));
  }
  // Only the FIFO is left in the folder besides what was there.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(w.dir.path()), std::filesystem::directory_iterator()),
            5);
}

TEST(BatchInput, DocumentFromAFileAndSeveralCalculationsInOrder) {
  Workplace w;
  // The second calculation takes its transistor from the catalogue, and the kinds differ, so a
  // change of order would show.
  w.dir.Write("two.json", R"([{"calculation": "allowable-noise", "antenna": "unmatched", "modulation": "AM"},
                              {"calculation": "y-parameters", "kind": "field-effect", "transistor": "КП303Е"}])");
  const BatchRun both = Batch({"--cp866", "two.json"});
  ASSERT_EQ(both.code, 0) << both.err;
  const BatchRun first =
      Batch({"--cp866", "-"}, R"({"calculation": "allowable-noise", "antenna": "unmatched", "modulation": "AM"})");
  const BatchRun second =
      Batch({"--cp866", "-"}, R"({"calculation": "y-parameters", "kind": "field-effect", "transistor": "КП303Е"})");
  // The reports follow each other with nothing between them, so the output of the pair is the
  // plain sum of the two single outputs.
  EXPECT_EQ(both.out, first.out + second.out);
}

// The Touchstone text of a sweep, split into its option line and data rows.
struct Touchstone {
  // Lines that start with "!", in the order of the file.
  std::vector<std::string> comments;
  // Lines that start with "#". Kept as a list so that a test can require exactly one.
  std::vector<std::string> options;
  std::vector<std::vector<std::string>> rows;  // frequency and eight numbers each
};

// Sorts the lines by their first character and splits the data rows at white space. An empty line
// would become a row without tokens, so it shows up in the row count. The check for comments
// records a failure but does not stop the reading.
Touchstone ReadTouchstone(const std::string& text) {
  Touchstone t;
  for (const std::string& line : SplitLines(text)) {
    if (line.starts_with("!")) {
      EXPECT_TRUE(t.options.empty() && t.rows.empty()) << "comments come first: " << line;
      t.comments.push_back(line);
    } else if (line.starts_with("#")) {
      t.options.push_back(line);
    } else {
      std::istringstream in(line);
      std::vector<std::string> row;
      for (std::string token; in >> token;) row.push_back(token);
      t.rows.push_back(row);
    }
  }
  return t;
}

// from_chars ignores the locale, and the whole token must be used up, so "1.5x" is a failure. As
// EXPECT does not stop the test, a token that cannot be read at all is returned as 0.
core::Real NumberIn(const std::string& token) {
  long double value = 0;
  const auto result = std::from_chars(token.data(), token.data() + token.size(), value);
  EXPECT_TRUE(result.ec == std::errc() && result.ptr == token.data() + token.size()) << token;
  return value;
}

// Builds a table row of the text report from values in siemens. The report shows millisiemens, so
// 0.0025 S is formatted as 2.5. The frame and the spacing must equal the report exactly, because
// the caller compares whole lines.
std::string ReportRow(const char* name, core::Real g, core::Real b) {
  return std::string("│    ") + name + "    │" + core::FormatReal(g / 0.001L, 10, 5) + " МСМ   │" +
         core::FormatReal(b / 0.001L, 10, 5) + " МСМ   │";
}

// Checks each row of a sweep against two separate runs at its frequency: the text report, which
// shows rounded figures, and the JSON output, which carries the stored values.
TEST(BatchSweep, TouchstoneFileHoldsTheSingleFrequencyReportsValues) {
  Workplace w;
  for (const char* kind : {"bipolar", "field-effect"}) {
    SCOPED_TRACE(kind);
    const std::string transistor = std::string(kind) == "bipolar" ? "КТ368А" : "КП307Г";
    const std::string calculation = std::string(R"({"calculation": "y-parameters", "kind": ")") + kind +
                                    R"(", "transistor": ")" + transistor + R"(", "F": )";
    // calculation ends just after "F": and leaves its object open. Either a sweep object or a
    // single number can follow, and the closing brace is added with it.
    const BatchRun sweep = Batch({"-"}, calculation + R"({"from": 9.5, "to": 10.5, "step": 0.25}})");
    ASSERT_EQ(sweep.code, 0) << sweep.err;
    const Touchstone t = ReadTouchstone(sweep.out);
    EXPECT_FALSE(t.comments.empty());
    // The option line says frequencies in MHz and Y-parameters as real and imaginary parts, with a
    // reference of 1 Ω. Touchstone normalises Y values to the reference, so with 1 the numbers are
    // plain siemens.
    ASSERT_EQ(t.options, std::vector<std::string>{"# MHZ Y RI R 1"});
    // From 9.5 to 10.5 by 0.25 there are four steps and so five points, with the end included.
    // Each is exact in binary, so the texts are short.
    const std::vector<std::string> frequencies = {"9.5", "9.75", "10", "10.25", "10.5"};
    ASSERT_EQ(t.rows.size(), frequencies.size());
    for (std::size_t i = 0; i < t.rows.size(); ++i) {
      const std::vector<std::string>& row = t.rows[i];
      // One frequency and four pairs make nine tokens. The check stops the test, because the code
      // below indexes up to row[8].
      ASSERT_EQ(row.size(), 9u);
      EXPECT_EQ(row[0], frequencies[i]);
      // The report of that one frequency; the row's order is Y11, Y21, Y12, Y22.
      const BatchRun single = Batch({"-"}, calculation + row[0] + "}");
      ASSERT_EQ(single.code, 0) << single.err;
      const std::vector<std::string> report = SplitLines(single.out);
      // Looks for a whole line, so a row that differs only in its spacing or frame does not count
      // as found.
      auto shows = [&](const std::string& line) {
        return std::find(report.begin(), report.end(), line) != report.end();
      };
      EXPECT_TRUE(shows(ReportRow("Y11", NumberIn(row[1]), NumberIn(row[2])))) << single.out;
      EXPECT_TRUE(shows(ReportRow("Y21", NumberIn(row[3]), NumberIn(row[4])))) << single.out;
      EXPECT_TRUE(shows(ReportRow("Y12", NumberIn(row[5]), NumberIn(row[6])))) << single.out;
      EXPECT_TRUE(shows(ReportRow("Y22", NumberIn(row[7]), NumberIn(row[8])))) << single.out;
      // And exactly the values of the model at that frequency, in siemens.
      const BatchRun values = Batch({"--json", "-"}, calculation + row[0] + "}");
      const json results = json::parse(values.out)["results"];
      // Listed in the order of a Touchstone two-port row, where the 21 pair comes before the 12
      // pair, so that names[k] belongs to row[1 + k].
      const char* names[] = {"g11", "b11", "g21", "b21", "g12", "b12", "g22", "b22"};
      // Both sides are rounded to the stored real before they are compared. The texts are only as
      // long as needed to give that value back, so the long double and the double read from them
      // may differ in their last bits.
      for (int k = 0; k < 8; ++k)
        EXPECT_EQ(core::StoreReal48(NumberIn(row[1 + k])),
                  core::StoreReal48(results[names[k]]["value"].get<double>()))
            << names[k];
    }
  }
}

TEST(BatchSweep, GridFromToStep) {
  Workplace w;
  struct Case {
    const char* sweep;
    std::size_t points;
    const char* first;
    const char* last;
  };
  // The number of points is the whole steps that fit, plus one. From 1 by 0.3 come 1, 1.3, 1.6 and
  // 1.9; the next, 2.2, would pass 2, so there are four and "to" itself is missing. From 1 by 0.1
  // the end must be kept although 0.1 is not exact in binary. A range of zero length, or a step
  // longer than the range, still gives its first point.
  const Case cases[] = {
      {R"({"from": 1, "to": 2, "step": 0.1})", 11, "1", "2"},
      {R"({"from": 1, "to": 2, "step": 0.3})", 4, "1", "1.9"},  // the last step would pass "to"
      {R"({"from": 999, "to": 1000, "step": 0.01})", 101, "999", "1000"},
      {R"({"from": 7, "to": 7, "step": 1})", 1, "7", "7"},
      {R"({"from": 0.01, "to": 0.02, "step": 5})", 1, "0.01", "0.01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sweep);
    const BatchRun run =
        Batch({"-"}, std::string(R"({"calculation": "y-parameters", "kind": "bipolar", "transistor": {}, "F": )") +
                         c.sweep + "}");
    ASSERT_EQ(run.code, 0) << run.err;
    const Touchstone t = ReadTouchstone(run.out);
    ASSERT_EQ(t.rows.size(), c.points);
    EXPECT_EQ(t.rows.front()[0], c.first);
    EXPECT_EQ(t.rows.back()[0], c.last);
    // Strictly rising frequencies: after rounding, no point may repeat the one before it.
    for (std::size_t i = 1; i < t.rows.size(); ++i) EXPECT_LT(NumberIn(t.rows[i - 1][0]), NumberIn(t.rows[i][0]));
  }
}

TEST(BatchJson, EveryQuantityWithItsUnitAndTheDocumentsShape) {
  Workplace w;
  const std::string yparams = R"({"calculation": "y-parameters", "kind": "bipolar", "F": 10, "transistor": {}})";
  const BatchRun single = Batch({"--json", "-"}, yparams);
  ASSERT_EQ(single.code, 0) << single.err;
  const json y = json::parse(single.out);
  ASSERT_TRUE(y.is_object());
  EXPECT_EQ(y["calculation"], "y-parameters");
  // The whole object is compared, so an added or missing member fails as well. Inputs keep the
  // unit of the document, here MHz, while the transistor's f_gr is given in Hz.
  EXPECT_EQ(y["inputs"]["F"], (json{{"value", 10.0}, {"unit", "MHz"}}));
  EXPECT_EQ(y["transistor"]["source"], "document");
  EXPECT_EQ(y["transistor"]["name"], "Неизвес.");
  EXPECT_EQ(y["transistor"]["f_gr"], (json{{"value", 1e9}, {"unit", "Hz"}}));
  // The defaults of the new-transistor form at 10 MHz.
  catalogue::BipolarTransistor t;
  // 5e-12 has no exact binary form, so it is rounded to the stored real as the program's own value
  // is. The whole numbers here fit the 40 significant bits and need no rounding. A missing
  // StoreReal48 could change the last digits of the model and break the exact comparisons below.
  t.h21 = 100, t.f_gr = 1e9L, t.t_k = core::StoreReal48(5e-12L), t.C_k = core::StoreReal48(5e-12L), t.I_k = 5, t.w = 1;
  // The model takes hertz: 1e7 is the document's F of 10 MHz.
  const calc::BipolarYModel m = calc::ComputeBipolarModel(t, 1e7L);
  // Each number reads back as the stored real.
  EXPECT_EQ(core::StoreReal48(y["results"]["g11"]["value"].get<double>()), m.y.g11);
  EXPECT_EQ(core::StoreReal48(y["results"]["b22"]["value"].get<double>()), m.y.b22);
  EXPECT_EQ(y["results"]["g11"]["unit"], "S");
  EXPECT_EQ(y["results"]["r_b"], (json{{"value", 1.0}, {"unit", "Ω"}}));
  // A fixed number, independent of ComputeBipolarModel. The comparisons above would still pass if
  // the model and the output changed together.
  EXPECT_NEAR(y["results"]["b21"]["value"].get<double>(), -3.837674e-4, 1e-10);
  // The quantities, and those of the stability group beside its condition in words.
  for (const auto& [name, quantity] : y["results"].items()) {
    // "stability" is a group of quantities and has no unit of its own, so its members are checked
    // in a loop of their own.
    if (name != "stability") {
      EXPECT_TRUE(quantity.contains("unit")) << name;
    }
  }
  for (const auto& [name, quantity] : y["results"]["stability"].items()) {
    if (name != "condition") {
      EXPECT_TRUE(quantity.contains("unit")) << "stability " << name;
    }
  }
  EXPECT_TRUE(y["results"]["stability"]["condition"].is_string());

  // An array gives an array, in the document's order.
  const BatchRun array = Batch(
      {"--json", "-"},
      "[" + yparams + R"(, {"calculation": "allowable-noise", "antenna": "matched", "modulation": "FM", "Pc": 0.0001}])");
  ASSERT_EQ(array.code, 0) << array.err;
  const json both = json::parse(array.out);
  ASSERT_TRUE(both.is_array());
  ASSERT_EQ(both.size(), 2u);
  // Pc is entered in picowatts and reported in watts: 0.0001 pW is 1e-16 W.
  EXPECT_EQ(both[1]["case"], 2);
  EXPECT_EQ(both[1]["results"]["Pc"], (json{{"value", 1e-16}, {"unit", "W"}}));
  EXPECT_EQ(both[1]["results"]["rA"], (json{{"value", 75.0}, {"unit", "Ω"}}));
  // So weak a signal cannot reach D: no figure in decibels.
  EXPECT_LT(both[1]["results"]["Nadm"]["value"].get<double>(), 0);
  // The allowable figure is negative here and has no logarithm. JSON has no NaN either, so the
  // value is null and "status" gives the reason in words.
  EXPECT_TRUE(both[1]["results"]["NadmDb"]["value"].is_null());
  EXPECT_EQ(both[1]["results"]["NadmDb"]["status"],
            "the required signal-to-noise ratio D is unreachable with this signal");

  // The undefined K0 of a stage without a source says why.
  const BatchRun noise =
      Batch({"--json", "-"}, R"({"calculation": "real-noise", "kind": "bipolar", "G_i": 0, "transistor": {}})");
  // With G_i = 0 the result still has its K0 entry, with null and a reason, so a reader of the
  // JSON can tell an undefined figure from a missing one.
  const json k0 = json::parse(noise.out)["results"]["K0"];
  EXPECT_TRUE(k0["value"].is_null());
  EXPECT_EQ(k0["status"], "no source: G_i = 0");
}

TEST(BatchFilterExports, CsvAndJsonHoldTheReportsResponseTable) {
  Workplace w;
  const std::string document = R"({"calculation": "filter"})";
  const BatchRun report = Batch({"-"}, document);
  const BatchRun csv = Batch({"--csv", "-"}, document);
  ASSERT_EQ(csv.code, 0) << csv.err;
  const std::vector<std::string> rows = SplitLines(csv.out);
  ASSERT_EQ(rows.size(), 23u);  // the header and 22 points, 9000 .. 11100 kHz
  EXPECT_EQ(rows[0], "f_kHz,Se_dB");
  EXPECT_TRUE(rows[1].starts_with("9000,15.32")) << rows[1];
  EXPECT_TRUE(rows[22].starts_with("11100,")) << rows[22];
  const std::vector<std::string> lines = SplitLines(report.out);
  // Each CSV row is formatted the way the report prints its table and must be found there as a
  // whole line. Row 0 holds the column names and is skipped.
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const std::size_t comma = rows[i].find(',');
    const std::string table_row = "           " + core::FormatReal(NumberIn(rows[i].substr(0, comma)), 10, 3) +
                                  "      " + core::FormatReal(NumberIn(rows[i].substr(comma + 1)), 10, 3);
    EXPECT_NE(std::find(lines.begin(), lines.end(), table_row), lines.end()) << table_row;
  }

  const json results = json::parse(Batch({"--json", "-"}, document).out)["results"];
  // The same 22 points as in the CSV, which has one line more for its header.
  EXPECT_EQ(results["response"].size(), 22u);
  EXPECT_EQ(results["response_units"], (json{{"f", "Hz"}, {"Se", "dB"}}));
  EXPECT_EQ(results["N"]["value"], 3.0);
  EXPECT_EQ(results["passes"], 15);
  EXPECT_NEAR(results["fL"]["value"].get<double>(), 9321986, 1);
  EXPECT_NEAR(results["A0"]["value"].get<double>(), 15.741, 1e-3);
  EXPECT_NEAR(results["K"]["value"].get<double>(), 0.8416, 1e-4);
  EXPECT_EQ(results["K"]["unit"], "1");  // |Z0| / R0, whatever R0 is
  const json fifty = json::parse(Batch({"--json", "-"}, R"({"calculation": "filter", "R0": 50})").out)["results"];
  // K is a ratio to R0, so changing R0 must leave it as it is, value and unit together.
  EXPECT_EQ(fifty["K"], results["K"]);

  // The parts one can buy, one member per series, and what stands in the way
  // of building the design as it is.
  const json run = json::parse(Batch({"--json", "-"}, document).out);
  // The design comes out with N = 3, as checked above, against a default limit of 2. That is a
  // warning and not an error, and the run still gives its results.
  EXPECT_EQ(run["warnings"], (json{"N = 3 links exceed N_max = 2"}));
  std::vector<std::string> series;
  // nlohmann::json keeps the keys of an object sorted, so the expected order of the series is that
  // of their names.
  for (const auto& [name, parts] : results["parts"].items()) {
    series.push_back(name);
    for (const char* key : {"R0", "L2", "C1", "C2", "A0", "S_edge", "S_spurious"})
      EXPECT_TRUE(parts.contains(key)) << key;
  }
  EXPECT_EQ(series, (std::vector<std::string>{"E12", "E24", "E96"}));
  // Compared without a margin: 62 pF is a value of the E24 series and must come out as exactly the
  // number that 62e-12 reads as.
  EXPECT_EQ(results["parts"]["E24"]["C2"]["value"], 62e-12);
  EXPECT_EQ(results["parts"]["E24"]["meets_Se"], true);
  // A production run is the same figures on every run of the same seed.
  const std::string tolerance = R"({"calculation": "filter", "tolerance": {"C": 5, "L": 5, "runs": 200, "seed": 7}})";
  // The document fixes the seed, so the random draws repeat and two runs must agree in every
  // figure. The results are compared as whole objects.
  const json spread = json::parse(Batch({"--json", "-"}, tolerance).out)["results"]["tolerance"];
  EXPECT_EQ(spread, json::parse(Batch({"--json", "-"}, tolerance).out)["results"]["tolerance"]);
  EXPECT_EQ(spread["runs"], 200);
  // Only the order of the two yields is checked, not their size, so the test does not depend on
  // the particular draws.
  EXPECT_LE(spread["yield"]["value"].get<double>(), spread["yield_Se07"]["value"].get<double>());
  EXPECT_FALSE(results.contains("tolerance"));  // only when asked
  EXPECT_NEAR(results["S_spurious"]["value"].get<double>(), 39.864, 1e-3);
}

TEST(BatchErrors, ThePartsRequestsOfAFilterAreChecked) {
  // The messages name the nested object after the calculation, so a field such as C is looked for
  // in the right place. Wrong types are told as such and are not converted: "yes" does not count
  // as true.
  const ErrorCase cases[] = {
      {"tolerance beyond its range",
       R"({"calculation": "filter", "tolerance": {"C": 80}})",
       {"calculation 1 (filter), tolerance", "C = 80 %", "0 to 50 %"}},
      {"tolerance runs of none",
       R"({"calculation": "filter", "tolerance": {"runs": 0}})",
       {"tolerance", "runs = 0", "1 to 10000"}},
      {"tolerance that is no object",
       R"({"calculation": "filter", "tolerance": 5})",
       {"calculation 1 (filter), tolerance: must be a JSON object"}},
      {"unknown field of a tolerance",
       R"({"calculation": "filter", "tolerance": {"R": 1}})",
       {"tolerance: unknown field \"R\""}},
      {"rounding of R0 that is no truth value",
       R"({"calculation": "filter", "round_R0": "yes"})",
       {"calculation 1 (filter)", "round_R0 must be true or false"}},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    const BatchRun run = Batch({"--json", "-"}, c.document);
    EXPECT_EQ(run.code, batch::kDocumentFailed);
    EXPECT_EQ(run.out, "");
    for (const std::string& part : c.expected) EXPECT_NE(run.err.find(part), std::string::npos) << run.err;
  }
}

// A front end's noise budget: the filter's loss, the input stage and the
// rest of the receiver cascaded, against the allowable noise figure.
constexpr const char* kBudget = R"({"calculation": "noise-budget",
    "receiver": {"antenna": "unmatched", "modulation": "FM", "Ea": 5, "D": 10, "Fv": 10, "M": 5, "rA": 75},
    "filter": {}, "stage": {"kind": "bipolar", "F": 10, "transistor": {}}, "rest_NF": 10, "rest_gain": 20})";

// Works the budget out a second time from the separate filter, real-noise and allowable-noise
// calculations, and compares stage by stage. The inputs of those documents repeat the ones in
// kBudget, so a change there has to be made here too.
TEST(BatchBudget, StagesCascadeAndMarginWithAVerdict) {
  Workplace w;
  const BatchRun run = Batch({"--json", "-"}, kBudget);
  ASSERT_EQ(run.code, 0) << run.err;
  const json results = json::parse(run.out)["results"];
  const json& stages = results["stages"];
  ASSERT_EQ(stages.size(), 3u);
  // The filter's noise figure is its loss at Fc, its gain the inverse.
  const json filter = json::parse(Batch({"--json", "-"}, R"({"calculation": "filter"})").out)["results"];
  // A0 is about 15.74 dB for the default filter, so the first stage has a noise figure of 15.74 dB
  // and a gain of -15.74 dB. Both come from the same stored number and are compared exactly.
  EXPECT_EQ(stages[0]["NF"]["value"], filter["A0"]["value"]);
  EXPECT_EQ(stages[0]["gain"]["value"].get<double>(), -filter["A0"]["value"].get<double>());
  // The input stage's K0 as the real-noise calculation gives it.
  const json noise = json::parse(Batch({"--json", "-"}, R"({"calculation": "real-noise", "kind": "bipolar", "F": 10,
      "transistor": {}})")
                                     .out)["results"];
  // K0 is a plain ratio while the budget gives decibels, and the logarithm is taken here in
  // double, hence the small margin.
  EXPECT_NEAR(stages[1]["NF"]["value"].get<double>(), 10 * std::log10(noise["K0"]["value"].get<double>()), 1e-9);
  // Friis over the three, and the margin against the allowable figure.
  double F = 0, G = 1;
  for (const json& s : stages) {
    const double f = std::pow(10, s["NF"]["value"].get<double>() / 10);
    // Only the first stage counts with its whole f, which is when F is still 0 and G still 1. Each
    // later one adds (f - 1) divided by the gain before it. The filter's 15.74 dB is a factor of
    // about 37.5, so G is then 1 / 37.5 and the input stage's own share is multiplied by 37.5.
    F += G == 1 && F == 0 ? f : (f - 1) / G;
    G *= std::pow(10, s["gain"]["value"].get<double>() / 10);
  }
  EXPECT_NEAR(results["F_cascade"]["value"].get<double>(), F, 1e-9 * F);
  const json allowable =
      json::parse(Batch({"--json", "-"}, R"({"calculation": "allowable-noise", "antenna": "unmatched",
      "modulation": "FM", "Ea": 5, "D": 10, "Fv": 10, "M": 5, "rA": 75})")
                      .out)["results"];
  EXPECT_EQ(results["Nadm"]["value"], allowable["NadmDb"]["value"]);
  // The margin is the allowable figure minus that of the cascade, both in decibels, so a negative
  // margin means that the requirement is not met.
  EXPECT_NEAR(results["margin_dB"]["value"].get<double>(),
              allowable["NadmDb"]["value"].get<double>() - 10 * std::log10(F), 1e-9);
  EXPECT_LT(results["margin_dB"]["value"].get<double>(), 0);
  EXPECT_TRUE(results["verdict"].get<std::string>().starts_with("the front end cannot meet")) << results["verdict"];

  // A weaker requirement is met; the report says so.
  std::string easy = kBudget;
  // The 8 characters replaced are "Ea": 5, with the comma, so the match cannot end inside a longer
  // number. The EMF grows tenfold, which is 20 dB more signal, and nothing else changes.
  easy.replace(easy.find("\"Ea\": 5,"), 8, "\"Ea\": 50,");
  const json met = json::parse(Batch({"--json", "-"}, easy).out)["results"];
  EXPECT_GT(met["margin_dB"]["value"].get<double>(), 0);
  EXPECT_TRUE(met["verdict"].get<std::string>().starts_with("the front end meets")) << met["verdict"];
  const BatchRun report = Batch({"-"}, easy);
  EXPECT_NE(report.out.find("Допустимый коэффициент шума обеспечен."), std::string::npos) << report.out;
}

TEST(BatchBudget, BadInputIsRefusedWithNothingPrinted) {
  // Replaces the first occurrence only, so the text given must point to the right part of kBudget.
  // If it does not occur at all, replace throws std::out_of_range and the test fails instead of
  // running the unchanged document.
  const auto with = [](const std::string& from, const std::string& to) {
    std::string document = kBudget;
    document.replace(document.find(from), from.size(), to);
    return document;
  };
  // "F": 10, matches the stage's frequency and not the receiver's "Fv", because the quote follows
  // the F at once. 10.2 MHz against the filter's 10 MHz is 2 % apart, over the 1 % allowed. Errors
  // inside a part are told with the name of that part, in the same words as for the calculation
  // standing alone.
  const ErrorCase cases[] = {
      {"stages at frequencies apart",
       with("\"F\": 10,", "\"F\": 10.2,"),
       {"calculation 1 (noise-budget), stage", "the input stage's F = 10.2 MHz", "the filter's Fc = 10 MHz",
        "more than 1 % apart"}},
      {"a noise figure the stage has not",
       with("\"rest_NF\": 10", "\"K\": \"K2\", \"rest_NF\": 10"),
       {"K = K2", "a bipolar stage has K0, K1 and K3"}},
      {"a noise figure that is none",
       with("\"rest_NF\": 10", "\"K\": \"K7\", \"rest_NF\": 10"),
       {"K = \"K7\" is not one of \"K0\", \"K1\", \"K2\", \"K3\""}},
      {"the rest's noise figure beyond its range",
       with("\"rest_NF\": 10", "\"rest_NF\": 50"),
       {"rest_NF = 50 dB", "0 to 40 dB"}},
      {"the rest's gain without its noise figure", with("\"rest_NF\": 10, ", ""), {"rest_gain is taken only with"}},
      {"a part that is no object",
       with("\"filter\": {}", "\"filter\": 3"),
       {"calculation 1 (noise-budget), filter: must be a JSON object"}},
      {"a field the filter has not",
       with("\"filter\": {}", "\"filter\": {\"tolerance\": {}}"),
       {"calculation 1 (noise-budget), filter: unknown field \"tolerance\""}},
      {"a filter field out of range",
       with("\"filter\": {}", "\"filter\": {\"Se\": 10}"),
       {"calculation 1 (noise-budget), filter: Se = 10 dB", "20 to 100 dB"}},
      {"a receiver without its case",
       with("\"antenna\": \"unmatched\", ", ""),
       {"calculation 1 (noise-budget), receiver", "\"antenna\" is missing"}},
      {"a field unknown to the budget",
       with("\"rest_NF\": 10", "\"rest_NF\": 10, \"NF\": 3"),
       {"unknown field \"NF\""}},
      {"a signal that cannot reach D",
       with(R"("antenna": "unmatched", "modulation": "FM", "Ea": 5, "D": 10, "Fv": 10, "M": 5, "rA": 75)",
            R"("antenna": "matched", "modulation": "FM", "Pc": 0.0001)"),
       {"receiver", "no noise figure is allowable"}},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    Workplace w;
    // Both forms of output must refuse the document alike, so neither may print before the whole
    // budget has been checked. The first element spells out its type so that the type of the list
    // can be deduced.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"-"}, {"--json", "-"}}) {
      const BatchRun run = Batch(args, c.document);
      EXPECT_EQ(run.code, batch::kDocumentFailed);
      EXPECT_EQ(run.out, "");
      for (const std::string& part : c.expected) EXPECT_NE(run.err.find(part), std::string::npos) << run.err;
    }
  }
}

// What a message shows of the document is escaped and shortened: a huge
// name or number comes out as a short line, a NUL in a name does not end the
// message, a number too small for the reader is refused as one too large is,
// and one file named for two outputs is refused.
TEST(BatchMessages, AreShortEscapedAndWhole) {
  Workplace w;
  // The name is 1 MiB long, far beyond the 80 characters that a message quotes.
  const std::string huge_name(1 << 20, 'X');
  // A 1 followed by 6000 zeros, about 1e6000, is beyond the range of a double, which ends near
  // 1.8e308.
  const std::string long_number = "1" + std::string(6000, '0');
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string document;
    int code;
    std::string told;  // a piece of standard error
  };
  // 0.0e-99999 is the counterpart of the underflow case: its exponent is as extreme but its value
  // is truly zero, so the reader accepts it and the range of F refuses it. In the last case
  // "./x.png" and "x.png" are different texts for one file, so the paths cannot be compared as
  // plain strings. It is an error of the options and ends with 2.
  const Case cases[] = {
      {"a huge transistor name",
       {"-"},
       R"({"calculation": "y-parameters", "kind": "bipolar", "F": 10, "transistor": ")" + huge_name + R"("})",
       1,
       "transistor \"" + std::string(80, 'X') + "…\" is not in the bipolar catalogue"},
      {"a NUL in a name",
       {"-"},
       R"({"calculation": "y-parameters", "kind": "bipolar", "F": 10, "transistor": "KT\u0000315 end"})",
       1,
       "transistor \"KT\\u0000315 end\" is not in the bipolar catalogue"},
      {"a huge number",
       {"-"},
       R"({"calculation": "filter", "F": )" + long_number + "}",
       1,
       "malformed JSON: number overflow parsing '" + long_number.substr(0, 80) + "…'"},
      {"too small a number",
       {"-"},
       R"({"calculation": "filter", "F": 1e-99999})",
       1,
       "malformed JSON: number underflow parsing '1e-99999'"},
      {"zero is still zero", {"-"}, R"({"calculation": "filter", "F": 0.0e-99999})", 1, "F = 0 kHz is out of range"},
      {"one file for two outputs",
       {"--plot", "x.png", "--spice", "./x.png", "-"},
       R"({"calculation": "filter"})",
       2,
       "--plot and --spice name the same file 'x.png'"},
  };
  for (const Case& c : cases) {
    const BatchRun run = Batch(c.args, c.document);
    EXPECT_EQ(run.code, c.code) << c.name;
    EXPECT_NE(run.err.find(c.told), std::string::npos) << c.name << ": " << run.err.substr(0, 300);
    // The documents run to a megabyte, yet every message stays below 1000 bytes.
    EXPECT_LT(run.err.size(), 1000u) << c.name;
    EXPECT_EQ(run.out, "") << c.name;
  }
  // Neither the picture nor the netlist was begun, so the clash of names is found before any
  // output file is written.
  EXPECT_FALSE(std::filesystem::exists("x.png"));
}

}  // namespace
