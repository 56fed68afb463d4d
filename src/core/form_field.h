// One number field of an input form, described once for the dialogue that
// asks it and for batch mode that reads it from a document: its symbol, label
// and row, the unit it is typed in, what it accepts and offers, and where its
// value goes in the inputs of a model, converted to the model's working unit.
#pragma once

#include <string_view>

#include "core/number_read.h"
#include "core/real48.h"

namespace core {

template <typename Inputs>
struct RealFormField {
  std::string_view symbol;        // its name in a batch document and in the JSON output
  std::string_view label;         // CP866, as the dialogue writes it
  int row = 0;                    // window row of the label and of the field
  std::string_view unit;          // the unit it is typed in ("" for a pure number)
  std::string_view working_unit;  // the unit of the value the model takes
  Real to_working = 1;            // typed value * to_working = working value
  FieldRange range;               // in the unit it is typed in
  Real Inputs::*value = nullptr;  // where the working value goes

  // A typed value in working units, stored as a Real48.
  Real Working(Real typed) const { return StoreReal48(typed * to_working); }
};

}  // namespace core
