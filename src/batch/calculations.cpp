#include "batch/calculation_support.h"
#include "batch/transistors.h"

#include "calc/yparams/yparams_report.h"
#include "core/cp866.h"
#include "core/real48.h"

namespace batch {

using core::StoreReal48;

// Lines of the program's own messages (CP866) as one text.
std::string MessageText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    if (line.empty()) continue;
    if (!text.empty()) text += ' ';
    text += core::Cp866ToUtf8(line);
  }
  return text;
}

[[noreturn]] void FailImpossible(const Fields& f, std::string_view name, const std::string& figure) {
  Fail(f, "cannot be calculated: " + MessageText(calc::ImpossibleCalculationLines(name, figure)));
}


// The fields of a calculation: "calculation" first, then those of its form.
std::vector<std::string_view> Known(std::initializer_list<std::string_view> fields) {
  std::vector<std::string_view> known{"calculation"};
  known.insert(known.end(), fields);
  return known;
}

// An input as the document gives it: the stored value in its entry unit.
void EchoInput(OutJson& inputs, const RealField& field, Real value) {
  inputs[std::string(field.name)] = Quantity(value, field.unit);
}

bool IsSweep(const Json* F) { return F != nullptr && F->is_object(); }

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
