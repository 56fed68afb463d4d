// `tavik batch --fields` against what batch mode reads: every field a
// calculation accepts is listed where the listing puts it, and every range
// listed is the one a value out of it is refused with.

#include "batch/fields_listing.h"

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "batch/batch.h"

#include "support/batch_run.h"

namespace {

using testing_support::Batch;
using testing_support::BatchRun;

// One row of the listing: the field's symbol and what it takes.
struct Row {
  std::string symbol, what;
};

// The listing as its sections (a calculation, a transistor object) and, in
// each, its parts: "" for the rows of the whole calculation, else the heading
// of a case ("antenna "magnetic", modulation "AM":").
using Parts = std::map<std::string, std::vector<Row>>;
std::map<std::string, Parts> Sections(const std::string& listing) {
  std::map<std::string, Parts> sections;
  std::istringstream lines(listing);
  std::string line, section, part;
  bool preamble = true;
  while (std::getline(lines, line)) {
    if (line.empty()) {
      preamble = false;
      continue;
    }
    if (preamble) continue;
    if (line[0] != ' ') {
      section = line;
      part.clear();
      continue;
    }
    const std::size_t indent = line.find_first_not_of(' ');
    if (indent == 2 && line.back() == ':') {
      part = line.substr(2);
      continue;
    }
    if (indent == 2) part.clear();
    const std::size_t end = line.find(' ', indent);
    const std::size_t what = line.find_first_not_of(' ', end);
    const std::size_t label = line.find("  ", what);
    sections[section][part].push_back(
        {line.substr(indent, end - indent), line.substr(what, label == std::string::npos ? label : label - what)});
  }
  return sections;
}

// The fields a refusal of an unknown field names as those known here.
std::set<std::string> KnownFields(const std::string& message) {
  const std::string lead = "the fields here are: ";
  const std::size_t at = message.find(lead);
  EXPECT_NE(at, std::string::npos) << message;
  std::set<std::string> known;
  if (at == std::string::npos) return known;
  std::istringstream names(message.substr(at + lead.size()));
  std::string name;
  while (std::getline(names, name, ',')) {
    const std::size_t first = name.find_first_not_of(" \n");
    const std::size_t last = name.find_last_not_of(" \n");
    if (first != std::string::npos) known.insert(name.substr(first, last - first + 1));
  }
  return known;
}

// A place of the listing and a document that reaches its refusal of unknown
// fields (the field "zz") with everything before it valid.
struct Place {
  std::string section, part;
  nlohmann::ordered_json document;
};

std::vector<Place> Places() {
  using J = nlohmann::ordered_json;
  std::vector<Place> places = {
      {"y-parameters", "", J{{"calculation", "y-parameters"}, {"kind", "bipolar"}}},
      {"filter", "", J{{"calculation", "filter"}}},
      {"filter", "tolerance (an object):", J{{"calculation", "filter"}, {"tolerance", J::object()}}},
      {"noise-budget", "",
       J{{"calculation", "noise-budget"},
         {"receiver", {{"antenna", "unmatched"}, {"modulation", "FM"}}},
         {"stage", {{"kind", "bipolar"}, {"transistor", J::object()}}},
         {"rest_NF", 10}}}};
  for (const char* antenna : {"unmatched", "matched", "magnetic"})
    for (const char* modulation : {"FM", "AM"})
      places.push_back({"allowable-noise",
                        "antenna \"" + std::string(antenna) + "\", modulation \"" + modulation + "\":",
                        J{{"calculation", "allowable-noise"}, {"antenna", antenna}, {"modulation", modulation}}});
  // The transistor of a magnetic antenna is read after the form, its kind first.
  for (Place& place : places)
    if (place.part.find("magnetic") != std::string::npos) place.document["kind"] = "bipolar";
  for (const char* kind : {"bipolar", "field-effect"}) {
    places.push_back(
        {"real-noise", "kind \"" + std::string(kind) + "\":", J{{"calculation", "real-noise"}, {"kind", kind}}});
    places.push_back({"transistor object, " + std::string(kind) + " (catalogue units)", "",
                      J{{"calculation", "y-parameters"}, {"kind", kind}, {"transistor", J::object()}}});
  }
  places.push_back(
      {"transistor object, Touchstone file (y-parameters)", "",
       J{{"calculation", "y-parameters"}, {"kind", "bipolar"}, {"transistor", {{"touchstone", "a.s2p"}}}}});
  return places;
}

// The object the fields of a place go in: the transistor's for a transistor object.
nlohmann::ordered_json& Target(Place& place) {
  if (place.part.starts_with("tolerance")) return place.document["tolerance"];
  return place.section.starts_with("transistor object") ? place.document["transistor"] : place.document;
}

TEST(BatchFields, EveryFieldBatchAcceptsIsListed) {
  const auto sections = Sections(batch::FieldsListing());
  for (Place place : Places()) {
    SCOPED_TRACE(place.section + " " + place.part);
    ASSERT_TRUE(sections.count(place.section));
    const Parts& parts = sections.at(place.section);
    ASSERT_TRUE(place.part.empty() || parts.count(place.part)) << "no part " << place.part;
    std::set<std::string> listed;
    for (const auto& key : {std::string(), place.part})
      if (parts.count(key))
        for (const Row& row : parts.at(key)) listed.insert(row.symbol);
    Target(place)["zz"] = 1;
    const BatchRun run = Batch({"-"}, place.document.dump());
    ASSERT_EQ(run.code, batch::kDocumentFailed) << run.err;
    for (const std::string& known : KnownFields(run.err)) EXPECT_TRUE(listed.count(known)) << known << " not listed";
  }
  // A sweep's fields stand with the working frequency they replace.
  const BatchRun sweep = Batch({"-"}, R"({"calculation": "y-parameters", "kind": "bipolar", "transistor": {},
                       "F": {"from": 1, "to": 2, "step": 1, "zz": 1}})");
  const auto& rows = sections.at("y-parameters").at("");
  std::string around_F;
  for (const Row& row : rows) around_F += row.symbol + " " + row.what + "\n";
  for (const std::string& known : KnownFields(sweep.err))
    EXPECT_NE(around_F.find("\"" + known + "\""), std::string::npos) << known;
}

TEST(BatchFields, EveryRangeListedIsTheOneAValueIsRefusedWith) {
  const auto sections = Sections(batch::FieldsListing());
  int checked = 0;
  for (const Place& base : Places()) {
    for (const std::string& part : {std::string(), base.part}) {
      if (!sections.at(base.section).count(part)) continue;
      for (const Row& row : sections.at(base.section).at(part)) {
        // Numbers only: "<range>, default <value>".
        const std::size_t comma = row.what.find(", default ");
        if (comma == std::string::npos || row.what.starts_with("text") || row.what.starts_with("true or false") ||
            row.what.starts_with("one of"))
          continue;
        SCOPED_TRACE(base.section + " " + part + " " + row.symbol);
        Place place = base;
        place.part = part;  // a part's fields go where the part says (a tolerance's in its object)
        Target(place)[row.symbol] = 1e300;
        // A matched antenna takes its EMF only with the power given as 0.
        if (row.symbol == "Ea" && base.part.find("matched\"") != std::string::npos &&
            base.part.find("unmatched") == std::string::npos)
          Target(place)["Pc"] = 0;
        const BatchRun run = Batch({"-"}, place.document.dump());
        ASSERT_EQ(run.code, batch::kDocumentFailed);
        std::string range = row.what.substr(0, comma);
        if (range.starts_with("whole number ")) range.insert(std::string("whole number").size(), "s");
        EXPECT_NE(run.err.find("allowed: " + range), std::string::npos) << run.err;
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 60);
}

TEST(BatchFields, TheOptionListsWithoutADocumentAndHelpNamesIt) {
  const BatchRun fields = Batch({"--fields"});
  EXPECT_EQ(fields.code, batch::kDone);
  EXPECT_EQ(fields.out, batch::FieldsListing());
  EXPECT_EQ(fields.err, "");
  const BatchRun help = Batch({"--help"});
  EXPECT_NE(help.out.find("tavik batch --fields"), std::string::npos) << help.out;
  // Without either, the document is still asked for.
  const BatchRun none = Batch({});
  EXPECT_EQ(none.code, batch::kUsageError);
  EXPECT_NE(none.err.find("document is required"), std::string::npos) << none.err;
}

}  // namespace
