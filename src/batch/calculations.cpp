#include "batch/calculations.h"

#include "batch/calculation_support.h"

namespace batch {

bool AsksForSweep(const Json& object) {
  if (!object.is_object()) return false;
  const auto F = object.find("F");
  return F != object.end() && IsSweep(&*F);
}

std::string CalculationOf(const Json& object, int number) {
  const Fields f = ObjectFields(object, "calculation " + std::to_string(number));
  return ReadChoice(f, "calculation",
                    {std::string_view(kYParameters), kAllowableNoise, kRealNoise, kFilter});
}

Outcome RunCalculation(const Json& object, int number) {
  const std::string calculation = CalculationOf(object, number);
  const Fields f = ObjectFields(object, "calculation " + std::to_string(number) + " (" + calculation + ")");
  Outcome out;
  if (calculation == kYParameters)
    out = RunYParameters(f);
  else if (calculation == kAllowableNoise)
    out = RunAllowableNoise(f);
  else if (calculation == kRealNoise)
    out = RunRealNoise(f);
  else
    out = RunFilter(f);
  out.calculation = calculation;
  OutJson json = OutJson::object();
  json["calculation"] = calculation;
  for (auto& [key, value] : out.json.items()) json[key] = value;
  out.json = json;
  return out;
}

}  // namespace batch
