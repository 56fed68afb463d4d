// One field of an input form, described once for every face that reads it:
// the dialogue that asks it, batch mode and the Python module that read it
// from a document, and (for a transistor record) the catalogue line that
// holds it.  Its symbol, label and row, the unit it is typed in, what it
// accepts and offers, and where its value goes in the record a model takes,
// converted to the model's working unit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/number_read.h"
#include "core/real48.h"

namespace core {

template <typename Record>
struct FormField {
  std::string_view symbol{};      // its name in a batch document and in the JSON output
  std::string_view label{};       // CP866, as the dialogue writes it
  int row = 0;                    // window row of the label and of the field
  // A real number: typed in unit, taken by the model in working_unit.
  std::string_view unit{};          // the unit it is typed in ("" for a pure number)
  std::string_view working_unit{};  // the unit of the value the model takes
  Real to_working = 1;            // typed value * to_working = working value
  FieldRange range{};             // in the unit it is typed in
  Real Record::*value = nullptr;  // where the working value goes
  // When named, the working unit that the value must not vanish in: a
  // capacitance so small that it is 0 in farads is refused like one out of
  // range.
  std::string_view must_not_vanish_in{};
  // A whole number.
  IntegerRange integer_range{};
  std::int16_t Record::*integer = nullptr;
  // A text.
  std::string Record::*text = nullptr;
  std::string_view text_default{};
  // The columns of a catalogue line that hold it, 1-based (transistor records).
  std::size_t first = 0, last = 0;

  enum class Kind { kReal, kInteger, kText };
  constexpr Kind kind() const {
    return integer != nullptr ? Kind::kInteger : text != nullptr ? Kind::kText : Kind::kReal;
  }

  // A typed value in working units, stored as a Real48.
  Real Working(Real typed) const { return StoreReal48(typed * to_working); }
  // True when a typed value vanishes in the working unit it must not vanish in.
  bool Vanishes(Real working) const { return !must_not_vanish_in.empty() && !(working > 0); }
};

}  // namespace core
