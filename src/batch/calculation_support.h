// What the batch calculations share: reading the common fields, the messages
// of a calculation that cannot be done, and each calculation's runner.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "batch/calculations.h"
#include "batch/document.h"
#include "core/form_field.h"
#include "core/messages.h"

namespace batch {

// Lines of the program's own messages (CP866) as one text.
std::string MessageText(const std::vector<std::string>& lines);

// Refuses a calculation the transistor's data make impossible: its name and
// the figure the model reported.
[[noreturn]] void FailImpossible(const Fields& f, std::string_view name, core::Refusal figure);

// The fields of a calculation: "calculation" first, then those of its form.
std::vector<std::string_view> Known(std::initializer_list<std::string_view> fields);

// An input as the document gives it: the stored value in its entry unit;
// nothing when inputs is nullptr (no JSON is printed).
template <typename Record>
void EchoInput(OutJson* inputs, const core::FormField<Record>& field, Real value) {
  if (inputs != nullptr) (*inputs)[std::string(field.symbol)] = Quantity(value, field.unit);
}

// True when a working frequency is given as {from, to, step}: a sweep.
bool IsSweep(const Json* F);

// The runners, one for each calculation; f holds the calculation's fields,
// needs what the run prints (its catalogues given).
Outcome RunYParameters(const Fields& f, const Needs& needs);
Outcome RunAllowableNoise(const Fields& f, const Needs& needs);
Outcome RunRealNoise(const Fields& f, const Needs& needs);
Outcome RunFilter(const Fields& f, const Needs& needs);

}  // namespace batch
