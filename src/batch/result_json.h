// A calculation's results as batch mode's JSON writes them: every quantity of
// the calculation's result table, in the table's order, with its unit.
#pragma once

#include <string>

#include "batch/document.h"
#include "core/form_field.h"
#include "core/result_field.h"

namespace batch {

// Adds to results each quantity of table (a range of core::ResultField<Result>)
// that r gives: {"value", "unit"}, a null value with the status that says why
// there is none, or nothing for a quantity r does not have.
template <typename Table, typename Result>
void AddResults(OutJson& results, const Table& table, const Result& r) {
  for (const auto& field : table) {
    const core::ResultValue v = field.Of(r);
    if (!v.given) continue;
    if (v.value) {
      results[std::string(field.symbol)] = Quantity(*v.value, field.unit);
      continue;
    }
    OutJson none{{"value", nullptr}, {"unit", field.unit.empty() ? std::string("1") : std::string(field.unit)}};
    if (!v.status.empty()) none["status"] = std::string(v.status);
    results[std::string(field.symbol)] = std::move(none);
  }
}

// Adds to results the value of each real field of form (a range of
// core::FormField<Record>) in record, in the field's working unit: the inputs
// of a form as a calculation took them.
template <typename Form, typename Record>
void AddFormResults(OutJson& results, const Form& form, const Record& record) {
  for (const auto& field : form) results[std::string(field.symbol)] = Quantity(record.*field.value, field.working_unit);
}

}  // namespace batch
