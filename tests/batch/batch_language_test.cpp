// Batch mode in English: every message, listing and report without a Russian
// word (the data -- transistor names, the document's own texts -- aside), the
// same exit codes as in Russian, and the same numbers.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "batch/batch.h"
#include "core/cp866.h"
#include "core/messages.h"
#include "support/batch_run.h"
#include "support/session.h"

namespace {

using namespace testing_support;

using Workplace = CatalogueFolder;

// The run in a language: `--lang` before the arguments.
BatchRun Batch(std::string_view lang, std::vector<std::string> args, const std::string& document = "") {
  // The argument list is a copy, so the caller's case stays without the option and can be run
  // again in the other language. The option goes in front, leaving "-" or a file name last.
  args.insert(args.begin(), {"--lang", std::string(lang)});
  // The qualification is needed: the Batch of this namespace hides the one the using directive
  // brings in.
  return testing_support::Batch(args, document);
}

// The names and types of the catalogues' transistors, in UTF-8: data, shown as they
// stand in either language.
const std::vector<std::string>& CatalogueNames() {
  // Built at the first call and kept, so the two tables are read and decoded once for all the
  // texts checked.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all;
    for (const char* file : {"data/tavik_b.dat", "data/tavik_p.dat"}) {
      // The table is decoded as a whole before it is split, because the words are later searched
      // for in UTF-8 texts.
      std::istringstream lines(core::Cp866ToUtf8(SourceFile(file)));
      for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string name, type;
        // A blank line adds nothing and a line of one word adds only a name. Extraction stops at
        // white space, so a CR at a line's end never becomes part of a word.
        if (words >> name) all.push_back(name);
        if (words >> type) all.push_back(type);
      }
    }
    all.push_back("КТ000");  // the test's own
    return all;
  }();
  return names;
}

// A text (UTF-8) without the data it may quote: the catalogues' names and the
// document's own strings.
std::string WithoutData(std::string text, const std::string& document) {
  // A copy, so that one document's strings do not stay in the shared list and hide Russian words
  // in the next text.
  std::vector<std::string> data = CatalogueNames();
  static const std::regex kString(R"re("((?:[^"\\]|\\.)*)")re");
  // Field names are captured as well as values. An empty string must be left out: find would
  // report it at position 0 for ever and erase nothing, so the loop below would not end.
  for (auto it = std::sregex_iterator(document.begin(), document.end(), kString); it != std::sregex_iterator(); ++it)
    if ((*it)[1].length() > 0) data.push_back((*it)[1].str());
  // Each search starts again from the beginning, so a word that an erasure has just joined
  // together goes too; it ends because every erasure shortens the text. Short names cut into other
  // words: with the field "F" in the document, "FM" becomes "M". The result is fit for checking
  // the alphabet, not for reading.
  for (const std::string& word : data)
    for (std::size_t at; (at = text.find(word)) != std::string::npos;) text.erase(at, word.size());
  return text;
}

// Fails with the first Russian line of an output.
void ExpectEnglish(const std::string& utf8, const std::string& document, const std::string& what) {
  const std::string rest = WithoutData(utf8, document);
  // The usual way out; the text is split into lines only to name the one at fault.
  if (!core::HasCyrillicUtf8(rest)) return;
  std::istringstream lines(rest);
  for (std::string line; std::getline(lines, line);)
    if (core::HasCyrillicUtf8(line)) {
      // The line is shown as it stands after the data were taken out. The return keeps a wholly
      // Russian output down to one failure.
      ADD_FAILURE() << what << ": " << line;
      return;
    }
}

// One run to be refused: the command line without its language, which Batch adds, and the text for
// standard input, empty where the case needs none.
struct Case {
  std::vector<std::string> args;
  std::string document;
};

// The reports test runs this same text to kDone, so a case that pairs it with bad options or files
// is refused for those and not for the document.
const std::string kFilter = R"({"calculation": "filter"})";
const std::string kYParameters = R"({"calculation": "y-parameters", "kind": "bipolar", "transistor": {}})";
const std::string kSweep =
    R"({"calculation": "y-parameters", "kind": "bipolar", "transistor": {}, "F": {"from": 1, "to": 3, "step": 1}})";
// The spacing matters: budget_with looks for exact fragments of this text, so a change of layout
// here must be repeated in its callers.
const std::string kBudget = R"({"calculation": "noise-budget",
    "receiver": {"antenna": "unmatched", "modulation": "FM", "Ea": 5, "D": 10, "Fv": 10, "M": 5, "rA": 75},
    "filter": {}, "stage": {"kind": "bipolar", "F": 10, "transistor": {}}, "rest_NF": 10, "rest_gain": 20})";

// Every way a run is refused: the document, its values, the calculations'
// own refusals, the options and the files.
std::vector<Case> ErrorPaths() {
  const auto doc = [](std::string document) { return Case{{"-"}, std::move(document)}; };
  const auto budget_with = [](const std::string& from, const std::string& to) {
    // Only the first match is replaced. Looking for "F": 10, with its quotes finds the stage's
    // frequency and passes over "Fv": 10, in the receiver.
    std::string document = kBudget;
    // A fragment that is not found gives npos, and replace then throws std::out_of_range, so an
    // outdated fragment stops the test instead of running the budget unchanged.
    document.replace(document.find(from), from.size(), to);
    return Case{{"-"}, document};
  };
  // Several cases depend on what the test prepares in its folder: the КТ000 row of the bipolar
  // table, the directory folder.json and the FIFO fifo.png.
  return {
      doc(R"({"calculation": "y-parameters", "kind": "bipolar", "F": 2000, "transistor": "КТ315Б"})"),
      doc(R"({"calculation": "y-parameters", "kind": "bipolar", "transistor": {"h21": 0.5}})"),
      doc(R"({"calculation": "allowable-noise", "antenna": "unmatched", "modulation": "AM", "rA": 0})"),
      doc(R"({"calculation": "allowable-noise", "antenna": "magnetic", "modulation": "AM", "f": 5000,
           "kind": "bipolar", "transistor": "КТ315Б"})"),
      doc(R"([{"calculation": "filter"}, {"calculation": "filter", "Se": 10}])"),
      doc(R"({"calculation": "filter", "Nmax": 2.5})"),
      doc(R"({"calculation": "filter", "Fstep": 1})"),
      doc(R"({"calculation": "real-noise", "kind": "field-effect", "I_k": 5, "transistor": {}})"),
      doc(R"({"calculation": "y-parameters", "kind": "bipolar", "transistor": {"hfe": 50}})"),
      doc(R"({"calculation": "allowable-noise", "antenna": "matched", "modulation": "AM", "Ea": 5})"),
      doc(R"({"calculation": "real-noise", "kind": "bipolar", "transistor": "КТ999"})"),
      doc(R"({"calculation": "y-parameters", "kind": "bipolar", "transistor": "КП303Е"})"),
      doc(R"({"calculation": "y-parameters", "kind": "bipolar"})"),
      doc(R"({"calculation": "y-parameters", "transistor": {}})"),
      doc(R"({"calculation": "filter", "Fc": "10000"})"),
      doc(R"({"calculation": "noise"})"),
      doc("{\"calculation\": \"filter\",\n  \"Fc\": 10000,,\n}"),
      doc(R"({"calculation": "filter", "Se": 30, "Se": 40})"),
      doc("[]"),
      doc(R"([{"calculation": "filter"}, 5])"),
      // The design's faults.
      doc(R"({"calculation": "filter", "d0": 0.3, "m": 0, "n": 0, "dFsp": 1000})"),
      doc(R"({"calculation": "filter", "d0": 0.0001, "dFsp": 1})"),
      doc(R"({"calculation": "filter", "Fc": 200, "d0": 0.1, "dF": 300})"),
      doc(R"({"calculation": "y-parameters", "kind": "bipolar", "F": {"from": 20, "to": 10, "step": 1}, "transistor": {}})"),
      doc(R"({"calculation": "y-parameters", "kind": "bipolar", "F": {"from": 1, "to": 10}, "transistor": {}})"),
      doc(R"({"calculation": "y-parameters", "kind": "bipolar", "transistor": {"name": "KT€1"}})"),
      doc(R"({"calculation": "filter", "tolerance": {"C": 80}})"),
      doc(R"({"calculation": "filter", "round_R0": "yes"})"),
      doc(R"({"calculation": "filter", "Fc": 1e99999})"),
      doc(R"({"calculation": "y-parameters", "kind": "bipolar", "transistor": {"name": "KT\u001b[5m"}})"),
      // A transistor whose data make each calculation impossible.
      doc(R"({"calculation": "y-parameters", "kind": "bipolar", "transistor": "КТ000"})"),
      doc(R"({"calculation": "real-noise", "kind": "bipolar", "transistor": "КТ000"})"),
      doc(R"({"calculation": "allowable-noise", "antenna": "magnetic", "modulation": "FM", "kind": "bipolar",
            "transistor": "КТ000"})"),
      doc(R"({"calculation": "real-noise", "kind": "field-effect", "transistor": {"S": 0.01, "R_i": 1}, "G_i": 0})"),
      budget_with("\"F\": 10,", "\"F\": 10.2,"),
      budget_with("\"rest_NF\": 10", "\"K\": \"K2\", \"rest_NF\": 10"),
      budget_with("\"rest_NF\": 10, ", ""),
      budget_with("\"filter\": {}", "\"filter\": {\"d0\": 0.3, \"m\": 0, \"n\": 0, \"dFsp\": 1000}"),
      budget_with("\"stage\": {\"kind\": \"bipolar\", \"F\": 10, \"transistor\": {}}",
                  "\"stage\": {\"kind\": \"bipolar\", \"F\": 10, \"transistor\": \"КТ000\"}"),
      budget_with(R"("antenna": "unmatched", "modulation": "FM", "Ea": 5, "D": 10, "Fv": 10, "M": 5, "rA": 75)",
                  R"("antenna": "matched", "modulation": "FM", "Pc": 0.0001)"),
      // Options and files.
      {{}, ""},
      {{"--xml", "-"}, kFilter},
      {{"--json", "--cp866", "-"}, kFilter},
      {{"--plot", "plot.gif", "-"}, kFilter},
      {{"--plot", "plot.png", "-"}, kYParameters},
      {{"--csv", "-"}, kYParameters},
      {{"-"}, "[" + kSweep + "," + kYParameters + "]"},
      {{"--touchstone", "s", "-"}, kYParameters},
      {{"--z0", "75", "-"}, kSweep},
      {{"--touchstone", "s", "--z0", "0", "-"}, kSweep},
      {{"--plot", "x.png", "--spice", "./x.png", "-"}, kFilter},
      {{"no-such.json"}, ""},
      {{"folder.json"}, ""},
      {{"--plot", "no/such/folder/plot.pcx", "-"}, kFilter},
      {{"--plot", "no/such/folder/plot.png", "-"}, kFilter},
      {{"--spice", "no/such/folder/f.cir", "-"}, kFilter},
      {{"--plot", "fifo.png", "-"}, kFilter},
      {{"--spice", "folder.json", "-"}, kFilter},
  };
}

// Each case runs in both languages in the same folder. The Russian run serves as the reference for
// the exit code, while the texts are checked only in English.
TEST(BatchInEnglish, EveryRefusalIsToldInEnglishWithTheExitCodeOfTheRussianRun) {
  Workplace w;
  // The whole table is written anew with one row added, in CP866 and with CR LF. This comes before
  // the first run, since several cases name the added transistor.
  w.dir.Write("tavik_b.dat",
              SourceFile("data/tavik_b.dat") + core::Utf8ToCp866("КТ000    n-p-n  100    900   15 0     3  10\r\n"));
  // A directory under a file's name: one case gives it as the document, another as the output of
  // --spice.
  std::filesystem::create_directory(w.dir.path() / "folder.json");
  // A FIFO where the system has them (not on Windows).
  const bool fifo = ::mkfifo("fifo.png", 0600) == 0;
  for (const Case& c : ErrorPaths()) {
    // Without the FIFO the name would stand for a file that does not exist, and the case would
    // test something else.
    if (!fifo && std::find(c.args.begin(), c.args.end(), "fifo.png") != c.args.end()) continue;
    std::string shown;
    for (const std::string& arg : c.args) shown += arg + " ";
    // The first 200 bytes are enough to recognise a case; substr accepts a shorter document.
    SCOPED_TRACE(shown + c.document.substr(0, 200));
    const BatchRun russian = Batch("ru", c.args, c.document), english = Batch("en", c.args, c.document);
    // Together with the next line this shows that the Russian run was refused too.
    EXPECT_NE(english.code, batch::kDone);
    EXPECT_EQ(english.code, russian.code);
    // Holds also for the array whose first calculation is good and whose second is refused:
    // nothing of the first is written.
    EXPECT_EQ(english.out, "");
    EXPECT_TRUE(english.err.starts_with("tavik batch: ")) << english.err;
    ExpectEnglish(english.err, c.document, "standard error");
  }
  // The run leaves the program's own language as it found it.
  EXPECT_EQ(core::ChosenLanguage(), core::Language::kRussian);
}

// The fuzzer's seeds, each with the output its first byte chooses (as the
// fuzz target reads them): whatever they give, in English.
TEST(BatchInEnglish, TheFuzzSeedsSpeakEnglish) {
  Workplace w;
  const std::filesystem::path seeds = std::filesystem::path(TAVIK_SOURCE_DIR) / "fuzz/corpus/batch_document";
  int runs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(seeds)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // An empty seed has no first byte to choose the output, and it does not count as a run.
    if (bytes.empty()) continue;
    SCOPED_TRACE(entry.path().filename().string());
    const auto flags = static_cast<unsigned char>(bytes[0]);
    std::vector<std::string> args;
    static const char* const kFormats[] = {nullptr, "--cp866", "--json", "--csv"};
    // The two low bits choose the format, and 0 adds no option. A first byte of 6 gives --json
    // with plot.png, and 9 gives --cp866 with plot.pcx; with both plot bits set, PNG wins.
    if (const char* format = kFormats[flags & 3]) args.emplace_back(format);
    if (flags & 12) args.insert(args.end(), {"--plot", (flags & 4) ? "plot.png" : "plot.pcx"});
    args.emplace_back("-");
    const std::string document = bytes.substr(1);
    const BatchRun english = Batch("en", args, document);
    const BatchRun russian = Batch("ru", args, document);
    // Success is not asked for, since a seed may be refused; only the agreement of the two runs
    // counts.
    EXPECT_EQ(english.code, russian.code);
    ExpectEnglish(english.err, document, "standard error");
    // The value 1 is the place of --cp866 in kFormats. That output has to be decoded first,
    // because the search for Cyrillic reads UTF-8.
    ExpectEnglish((flags & 3) == 1 ? core::Cp866ToUtf8(english.out) : english.out, document, "standard output");
    ++runs;
  }
  // Without this a folder with no seeds would pass with nothing checked.
  EXPECT_GE(runs, 10);
}

// The other outputs: --help and the fields' listing.
TEST(BatchInEnglish, HelpAndTheFieldsListing) {
  for (const char* option : {"--help", "--fields"}) {
    const BatchRun run = Batch("en", {option});
    EXPECT_EQ(run.code, batch::kDone);
    ExpectEnglish(run.out, "", option);
  }
  EXPECT_NE(Batch("en", {"--help"}).out.find("--lang"), std::string::npos);
}

// The numbers of a line with the column each starts at: a number is a run of
// digits (with its sign, point and exponent) that is no part of a word, so
// that the symbols of the labels (Y11, K0, Se_0.7) are not counted.
std::vector<std::pair<std::size_t, std::string>> Numbers(const std::string& line) {
  std::vector<std::pair<std::size_t, std::string>> numbers;
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // What makes neighbouring digits part of a label. Bytes from 0x80 up count as letters, which
  // covers the Russian letters of a CP866 line.
  const auto word = [&](char c) {
    return digit(c) || c == '_' || c == '.' || std::isalpha(static_cast<unsigned char>(c)) ||
           static_cast<unsigned char>(c) >= 0x80;
  };
  for (std::size_t i = 0; i < line.size();) {
    // A sign belongs to a number only directly before a digit and not after a word character:
    // "10-20" gives 10 and 20, not 10 and -20.
    const bool sign = (line[i] == '-' || line[i] == '+') && i + 1 < line.size() && digit(line[i + 1]);
    if ((digit(line[i]) || sign) && (i == 0 || !word(line[i - 1]))) {
      std::size_t end = i + 1;
      // An E is taken only with a sign after it, and a sign only after an E, so "1.5E-03" is one
      // number. In "2E5" the run stops at the E and the check below drops it.
      while (end < line.size() &&
             (digit(line[end]) || line[end] == '.' ||
              ((line[end] == 'E' || line[end] == 'e') && end + 1 < line.size() &&
               (line[end + 1] == '+' || line[end + 1] == '-')) ||
              ((line[end] == '+' || line[end] == '-') && (line[end - 1] == 'E' || line[end - 1] == 'e'))))
        ++end;
      if (end < line.size() && word(line[end])) {  // a symbol's digits after all
        i = end;
        continue;
      }
      // The column counts bytes from 0, which is why the lines are compared undecoded, at one byte
      // a character.
      numbers.emplace_back(i, line.substr(i, end - i));
      i = end;
    } else {
      ++i;
    }
  }
  return numbers;
}

std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // The step moves start past the CR LF only after the body has used the old value. A lone LF
  // stays inside its line, where the ASCII check of the English report rejects it.
  for (std::size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2)
    lines.push_back(text.substr(start, at - start));
  EXPECT_EQ(start, text.size()) << "a line without CR LF at the end";
  return lines;
}

// The same documents in both languages: the results file's lines (--cp866,
// one byte a column) hold the same numbers, character for character, in the
// same columns; the English file is ASCII with CR LF, its data aside.
TEST(BatchInEnglish, TheReportsHoldTheSameNumbersInTheSameColumns) {
  Workplace w;
  std::vector<std::string> documents = {
      R"({"calculation": "y-parameters", "kind": "bipolar", "F": 27, "transistor": "КТ315Б"})",
      R"({"calculation": "y-parameters", "kind": "field-effect", "F": 100, "transistor": "КП303Е"})",
      R"({"calculation": "real-noise", "kind": "bipolar", "F": 10, "transistor": "КТ315Б"})",
      R"({"calculation": "real-noise", "kind": "bipolar", "G_i": 0, "transistor": {}})",
      R"({"calculation": "real-noise", "kind": "field-effect", "F": 50, "transistor": "КП303Е"})",
      R"({"calculation": "filter"})",
      R"({"calculation": "filter", "Fc": 465, "d0": 0.005, "dFsp": 930, "Se": 40, "Nmax": 4, "Fstart": 400, "Fend": 530, "Fstep": 5})",
      kBudget,
  };
  // Six more documents, for 14 in all. Only the magnetic antenna is given a transistor.
  for (const char* antenna : {"unmatched", "matched", "magnetic"})
    for (const char* modulation : {"FM", "AM"})
      documents.push_back(
          std::string(R"({"calculation": "allowable-noise", "antenna": ")") + antenna + R"(", "modulation": ")" +
          modulation + R"(")" +
          (std::string_view(antenna) == "magnetic" ? R"(, "kind": "bipolar", "transistor": "КТ315Б")" : "") + "}");
  for (const std::string& document : documents) {
    SCOPED_TRACE(document);
    const BatchRun russian = Batch("ru", {"--cp866", "-"}, document), english = Batch("en", {"--cp866", "-"}, document);
    ASSERT_EQ(russian.code, batch::kDone) << russian.err;
    ASSERT_EQ(english.code, batch::kDone) << english.err;
    const std::vector<std::string> ru = CrLfLines(russian.out), en = CrLfLines(english.out);
    // Must stop the test on a difference, since the loop below uses the Russian line count to
    // index both lists.
    ASSERT_EQ(en.size(), ru.size());
    std::size_t numbers = 0;
    for (std::size_t i = 0; i < ru.size(); ++i) {
      // Column and text are compared together, so an English label that is one character longer
      // than the Russian and pushes its number along fails here.
      EXPECT_EQ(Numbers(en[i]), Numbers(ru[i]))
          << "line " << i << "\n  " << core::Cp866ToUtf8(ru[i]) << "\n  " << en[i];
      numbers += Numbers(ru[i]).size();
      // Decoded first because the names to be taken out are in UTF-8; a Cyrillic transistor name
      // is the data allowed in an English line.
      const std::string ascii = WithoutData(core::Cp866ToUtf8(en[i]), document);
      EXPECT_TRUE(std::all_of(ascii.begin(), ascii.end(), [](char c) { return c >= 0x20 && c < 0x7F; })) << en[i];
    }
    // Guards against reports that agree only because hardly any numbers were found in them.
    EXPECT_GT(numbers, 5u);
  }
}

}  // namespace
