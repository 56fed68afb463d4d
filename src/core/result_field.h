// One quantity a calculation gives, described once beside its model for
// every face that writes it: batch mode's JSON, the Python module's
// dictionaries.  Its symbol, its unit and where the value stands in the
// result.  A quantity that is not always given (one that belongs to one kind
// of antenna) or that may have no value (a noise figure beyond the range of a
// stored real) is told by a function that gives the value, says why there is
// none, or says that it does not belong to this result.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "core/real48.h"

namespace core {

// A value, or why there is none (the status written beside a null), or
// nothing at all: a quantity these inputs do not have.
struct ResultValue {
  std::optional<Real> value;
  std::string_view status;  // empty when value is given
  bool given = true;        // false: the quantity is left out of this result

  static ResultValue Of(Real v) { return {v, {}, true}; }
  static ResultValue None(std::string_view why = {}) { return {std::nullopt, why, true}; }
  static ResultValue Absent() { return {std::nullopt, {}, false}; }
};

// The value is a member of the result, or else told by get: a quantity in a
// record of the result (Within), in a part only some results have (InPart),
// or one that may have no value.
template <typename Result>
struct ResultField {
  std::string_view symbol;                      // its name in the JSON output
  std::string_view unit;                        // "" for a pure number (a ratio)
  Real Result::*value = nullptr;                // a quantity always given ...
  ResultValue (*get)(const Result&) = nullptr;  // ... or one that may be missing

  ResultValue Of(const Result& r) const { return value != nullptr ? ResultValue::Of(r.*value) : get(r); }
};

// The get function of a quantity every result has, in a record of the result:
// Within<&Result::y, &YParameters::g11> gives r.y.g11.
template <auto record, auto member, typename Result>
ResultValue Within(const Result& r) {
  return ResultValue::Of(r.*record.*member);
}

// The get function of a quantity in a part of the result that only some
// results have: part(r) gives the part, or nullptr when r has none, and the
// quantity is then left out.
template <auto part, auto member, typename Result>
ResultValue InPart(const Result& r) {
  const auto* p = part(r);
  return p != nullptr ? ResultValue::Of(p->*member) : ResultValue::Absent();
}

// Tables laid end to end, in their order.
template <typename Field, std::size_t... N>
constexpr std::array<Field, (N + ...)> JoinFields(const std::array<Field, N>&... tables) {
  std::array<Field, (N + ...)> joined{};
  auto at = joined.begin();
  ((at = std::copy(tables.begin(), tables.end(), at)), ...);
  return joined;
}

}  // namespace core
