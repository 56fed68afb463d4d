// Batch mode reads exactly the fields of the forms' tables: every field of a
// table under its symbol and in its unit, echoed in the table's order, and
// nothing else.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "calc/allowable_noise/allowable_noise_form.h"
#include "calc/real_noise/real_noise_form.h"
#include "catalogue/transistor_fields.h"
#include "core/real48.h"

namespace {

using json = nlohmann::ordered_json;  // keeps the output's order
using core::Real;

json RunJson(const json& document, std::string& err) {
  std::istringstream in(document.dump());
  std::ostringstream out, errors;
  const int code = batch::RunBatch({"--json", "-"}, in, out, errors);
  err = errors.str();
  if (code != 0) return nullptr;
  return json::parse(out.str());
}

// A value other than the field's default that the field accepts.
Real Given(const core::FieldRange& r) {
  const Real v = core::StoreReal48(r.default_value * 1.5L);
  return core::InFieldRange(v, r) ? v : core::StoreReal48((r.default_value + r.min) / 2);
}

std::string Unit(std::string_view unit) { return unit.empty() ? "1" : std::string(unit); }

// The document's number as a stored real.
Real Stored(const json& quantity) { return core::StoreReal48(quantity["value"].get<double>()); }

// Gives every field of the form its Given value; the echoed inputs must be
// those fields in the form's order with their units and values, and the
// results must hold each in its working unit.
template <typename Inputs>
void ExpectFormRead(json document, std::span<const core::FormField<Inputs>> form, const std::string& what,
                    std::vector<std::string> extra_inputs = {}) {
  SCOPED_TRACE(what);
  for (const auto& field : form) document[std::string(field.symbol)] = static_cast<double>(Given(field.range));
  std::string err;
  const json out = RunJson(document, err);
  ASSERT_FALSE(out.is_null()) << err;
  std::vector<std::string> echoed, expected;
  for (const auto& [name, value] : out["inputs"].items()) echoed.push_back(name);
  for (const auto& field : form) expected.emplace_back(field.symbol);
  expected.insert(expected.end(), extra_inputs.begin(), extra_inputs.end());
  EXPECT_EQ(echoed, expected);
  for (const auto& field : form) {
    const std::string symbol(field.symbol);
    const json& input = out["inputs"][symbol];
    EXPECT_EQ(input["unit"], Unit(field.unit)) << symbol;
    EXPECT_EQ(Stored(input), core::StoreReal48(static_cast<double>(Given(field.range)))) << symbol;
  }
}

TEST(BatchForms, EveryCaseOfTheAllowableNoiseReadsItsFormsFields) {
  using calc::ReceiverCase;
  struct Case {
    ReceiverCase c;
    const char* antenna;
    const char* modulation;
  };
  const Case cases[] = {{ReceiverCase::FmUnmatched, "unmatched", "FM"}, {ReceiverCase::AmUnmatched, "unmatched", "AM"},
                        {ReceiverCase::AmMagnetic, "magnetic", "AM"}, {ReceiverCase::FmMagnetic, "magnetic", "FM"}};
  for (const Case& c : cases) {
    json doc = {{"calculation", "allowable-noise"}, {"antenna", c.antenna}, {"modulation", c.modulation}};
    std::vector<std::string> extra;
    if (calc::IsMagnetic(c.c)) {
      doc["kind"] = "bipolar";
      doc["transistor"] = json::object();
    }
    if (c.c == ReceiverCase::FmMagnetic) {
      doc["f"] = 20;
      extra.push_back("f");
    }
    ExpectFormRead(doc, calc::AllowableNoiseForm(c.c), std::string(c.antenna) + " " + c.modulation, extra);
  }
}

TEST(BatchForms, AMatchedAntennaTakesTheEmfOnlyWithAPowerOfZero) {
  for (const char* modulation : {"FM", "AM"}) {
    SCOPED_TRACE(modulation);
    const auto form = calc::AllowableNoiseForm(std::string(modulation) == "FM" ? calc::ReceiverCase::FmMatched
                                                                                : calc::ReceiverCase::AmMatched);
    // With Pc 0 every field is read, the EMF included.
    json doc = {{"calculation", "allowable-noise"}, {"antenna", "matched"}, {"modulation", modulation}};
    json zero_power = doc;
    for (const auto& field : form) zero_power[std::string(field.symbol)] = static_cast<double>(Given(field.range));
    zero_power["Pc"] = 0;
    std::string err;
    const json with_emf = RunJson(zero_power, err);
    ASSERT_FALSE(with_emf.is_null()) << err;
    EXPECT_EQ(with_emf["inputs"].size(), form.size());
    EXPECT_EQ(Stored(with_emf["inputs"]["Ea"]), core::StoreReal48(static_cast<double>(Given(form[1].range))));

    // With a power the EMF follows from it, and an EMF given as well is refused.
    json power = doc;
    power["Pc"] = 0.1;
    const json from_power = RunJson(power, err);
    ASSERT_FALSE(from_power.is_null()) << err;
    EXPECT_FALSE(from_power["inputs"].contains("Ea"));
    EXPECT_EQ(from_power["results"]["Ea"]["unit"], "V");
    power["Ea"] = 1;
    EXPECT_TRUE(RunJson(power, err).is_null());
    EXPECT_NE(err.find("Ea is taken only when the power is given as \"Pc\": 0"), std::string::npos) << err;
  }
}

TEST(BatchForms, RealNoiseReadsTheFormOfItsKind) {
  ExpectFormRead({{"calculation", "real-noise"}, {"kind", "bipolar"}, {"transistor", json::object()}},
                 calc::BipolarRealNoiseForm(), "bipolar");
  ExpectFormRead({{"calculation", "real-noise"}, {"kind", "field-effect"}, {"transistor", json::object()}},
                 calc::FieldEffectRealNoiseForm(), "field-effect");
}

// A transistor given field by field: each echoed in working units, in the
// table's order after its source.
template <typename Transistor, std::size_t N>
void ExpectTransistorRead(const char* kind, const std::array<core::FormField<Transistor>, N>& fields) {
  SCOPED_TRACE(kind);
  json transistor = json::object();
  for (const auto& f : fields) {
    if (f.text != nullptr) transistor[std::string(f.symbol)] = "X";
    if (f.value != nullptr) transistor[std::string(f.symbol)] = static_cast<double>(Given(f.range));
    if (f.integer != nullptr) transistor[std::string(f.symbol)] = f.integer_range.default_value + 1;
  }
  std::string err;
  const json out =
      RunJson({{"calculation", "y-parameters"}, {"kind", kind}, {"F", 10}, {"transistor", transistor}}, err);
  ASSERT_FALSE(out.is_null()) << err;
  std::vector<std::string> echoed, expected = {"source"};
  for (const auto& [name, value] : out["transistor"].items()) echoed.push_back(name);
  for (const auto& f : fields) expected.emplace_back(f.symbol);
  EXPECT_EQ(echoed, expected);
  for (const auto& f : fields) {
    const std::string symbol(f.symbol);
    const json& echo = out["transistor"][symbol];
    if (f.text != nullptr) {
      EXPECT_EQ(echo, "X") << symbol;
    }
    if (f.integer != nullptr) {
      EXPECT_EQ(echo, f.integer_range.default_value + 1) << symbol;
    }
    if (f.value != nullptr) {
      EXPECT_EQ(echo["unit"], Unit(f.working_unit)) << symbol;
      const Real given = core::StoreReal48(static_cast<double>(Given(f.range)));
      EXPECT_EQ(Stored(echo), f.to_working == 1 ? given : core::StoreReal48(given * f.to_working)) << symbol;
    }
  }
  // A field of no table is refused.
  transistor["beta"] = 1;
  EXPECT_TRUE(
      RunJson({{"calculation", "y-parameters"}, {"kind", kind}, {"F", 10}, {"transistor", transistor}}, err).is_null());
  EXPECT_NE(err.find("unknown field \"beta\""), std::string::npos) << err;
}

TEST(BatchForms, ATransistorGivenInTheDocumentReadsEveryFieldOfItsTable) {
  ExpectTransistorRead("bipolar", catalogue::kBipolarFields);
  ExpectTransistorRead("field-effect", catalogue::kFieldEffectFields);
}

}  // namespace
