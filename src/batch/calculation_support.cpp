#include "batch/calculation_support.h"

#include "batch/transistors.h"
#include "calc/yparams/yparams_report.h"
#include "core/cp866.h"

namespace batch {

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

[[noreturn]] void FailImpossible(const Fields& f, std::string_view name, core::Refusal figure) {
  Fail(f,
       "cannot be calculated: " + MessageText(calc::ImpossibleCalculationLines(name, figure, core::ChosenLanguage())));
}

// The fields of a calculation: "calculation" first, then those of its form.
std::vector<std::string_view> Known(std::initializer_list<std::string_view> fields) {
  std::vector<std::string_view> known{"calculation"};
  known.insert(known.end(), fields);
  return known;
}

bool IsSweep(const Json* F) { return F != nullptr && F->is_object(); }

}  // namespace batch
