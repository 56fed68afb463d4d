/*
 * Turns one JSON object of a batch document into an Outcome: its "calculation" field picks the
 * runner, which gets the checked fields and the run's needs, and the result is then labelled with
 * that name.
 */
#include "batch/calculations.h"

#include "batch/budget_calculation.h"
#include "batch/calculation_support.h"
#include "batch/transistors.h"

namespace batch {

bool AsksForSweep(const Json& object) {
  if (!object.is_object()) return false;
  const auto F = object.find("F");
  return F != object.end() && IsSweep(&*F);
}

std::string CalculationOf(const Json& object, int number) {
  const Fields f = ObjectFields(object, "calculation " + std::to_string(number));
  return ReadChoice(f, "calculation",
                    {std::string_view(kYParameters), kAllowableNoise, kRealNoise, kFilter, kNoiseBudget});
}

Outcome RunCalculation(const Json& object, int number, const Needs& needs) {
  const std::string calculation = CalculationOf(object, number);
  // Wrapped a second time so that later messages name the calculation too: "calculation 2
  // (filter): ..." instead of "calculation 2: ...".
  const Fields f = ObjectFields(object, "calculation " + std::to_string(number) + " (" + calculation + ")");
  // Without a run's catalogues, this calculation reads its own.
  Catalogues own;
  Needs n = needs;
  if (n.catalogues == nullptr) n.catalogues = &own;
  Outcome out;
  // The last branch needs no test, since CalculationOf has already refused any name but these
  // five.
  if (calculation == kYParameters)
    out = RunYParameters(f, n);
  else if (calculation == kAllowableNoise)
    out = RunAllowableNoise(f, n);
  else if (calculation == kRealNoise)
    out = RunRealNoise(f, n);
  else if (calculation == kFilter)
    out = RunFilter(f, n);
  else
    out = RunBudget(f, n);
  out.calculation = calculation;
  if (n.json) {
    // Built anew so that "calculation" goes in ahead of the runner's own keys.
    OutJson json = OutJson::object();
    json["calculation"] = calculation;
    for (auto& [key, value] : out.json.items()) json[key] = std::move(value);
    out.json = std::move(json);
  }
  return out;
}

}  // namespace batch
