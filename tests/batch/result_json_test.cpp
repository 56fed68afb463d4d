// A result table written as batch mode's JSON: each quantity with its unit
// in the table's order, a missing value as null with its reason, a quantity
// the result does not have left out, and a form's inputs before the table
// keeping their places when the table names one of them again.
#include "batch/result_json.h"

#include <gtest/gtest.h>

#include <array>

#include "core/form_field.h"
#include "core/result_field.h"

namespace {

using core::Real;
using core::ResultValue;

struct Inputs {
  Real f = 0;
  Real Ea = 0;
};

struct Result {
  Inputs inputs;
  Real Bn = 0;
  bool magnetic = false;
  bool beyond = false;
};

ResultValue Frequency(const Result& r) { return r.magnetic ? ResultValue::Of(r.inputs.f) : ResultValue::Absent(); }
ResultValue Figure(const Result& r) { return r.beyond ? ResultValue::None("beyond") : ResultValue::Of(2); }
ResultValue Decibels(const Result&) { return ResultValue::None(); }

constexpr std::array<core::ResultField<Result>, 4> kTable = {{
    {"f", "Hz", nullptr, Frequency},
    {"Bn", "Hz", &Result::Bn},
    {"Nadm", "", nullptr, Figure},
    {"NadmDb", "dB", nullptr, Decibels},
}};

constexpr std::array<core::FormField<Inputs>, 2> kForm = {{
    {.symbol = "f", .unit = "MHz", .working_unit = "Hz", .to_working = 1e6L, .value = &Inputs::f},
    {.symbol = "Ea", .unit = "µV/m", .working_unit = "V/m", .to_working = 1e-6L, .value = &Inputs::Ea},
}};

TEST(ResultJson, TheTableInItsOrderWithUnitsNullsAndQuantitiesLeftOut) {
  Result r;
  r.inputs = {1e7L, 2e-4L};
  r.Bn = 7000;
  batch::OutJson json = batch::OutJson::object();
  batch::AddResults(json, kTable, r);
  EXPECT_EQ(
      json.dump(),
      R"({"Bn":{"value":7000.0,"unit":"Hz"},"Nadm":{"value":2.0,"unit":"1"},"NadmDb":{"value":null,"unit":"dB"}})");

  r.beyond = true;
  json = batch::OutJson::object();
  batch::AddResults(json, kTable, r);
  EXPECT_EQ(json["Nadm"].dump(), R"({"value":null,"unit":"1","status":"beyond"})");
}

TEST(ResultJson, AQuantityOfTheFormNamedAgainKeepsItsPlace) {
  Result r;
  r.inputs = {1e7L, 2e-4L};
  r.magnetic = true;
  batch::OutJson json = batch::OutJson::object();
  batch::AddFormResults(json, kForm, r.inputs);
  batch::AddResults(json, kTable, r);
  std::vector<std::string> keys;
  for (const auto& [key, value] : json.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"f", "Ea", "Bn", "Nadm", "NadmDb"}));
  EXPECT_EQ(json["f"].dump(), R"({"value":10000000.0,"unit":"Hz"})");
  EXPECT_EQ(json["Ea"].dump(), R"({"value":0.0002,"unit":"V/m"})");
}

}  // namespace
