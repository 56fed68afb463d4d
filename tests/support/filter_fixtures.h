// The filter's inputs as the two forms give them with every default (Enter
// on each field): the fixture of the filter's tests.
#pragma once

#include <cstdint>
#include <span>

#include "calc/filter/filter_form.h"
#include "calc/filter/filter_inputs.h"
#include "core/real48.h"

namespace filter_fixtures {

inline void SetDefaults(std::span<const calc::filter::FilterField> form, calc::filter::FilterInputs& in) {
  for (const calc::filter::FilterField& field : form) {
    if (field.kind() == calc::filter::FilterField::Kind::kInteger)
      in.*field.integer = static_cast<std::int16_t>(field.integer_range.default_value);
    else
      in.*field.value = field.Working(core::StoreReal48(field.range.default_value));
  }
}

inline calc::filter::FilterInputs DefaultInputs() {
  calc::filter::FilterInputs in;
  SetDefaults(calc::filter::kDampingForm, in);
  SetDefaults(calc::filter::kFilterForm, in);
  return in;
}

}  // namespace filter_fixtures
