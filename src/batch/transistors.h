// The transistor of a batch calculation: named by its catalogue name (the
// catalogue files as the program finds them), or given with its data in the
// catalogue's units, checked against the new-transistor form.
#pragma once

#include "batch/document.h"
#include "catalogue/transistor.h"

namespace batch {

enum class TransistorKind { kBipolar, kFieldEffect };

// The calculation's "kind": "bipolar" or "field-effect".
TransistorKind ReadKind(const Fields& calculation);
std::string_view KindName(TransistorKind kind);

// The calculation's "transistor", in working units.  echo receives where it
// came from and its data in working units with their units.
catalogue::BipolarTransistor ReadBipolarTransistor(const Fields& calculation, OutJson& echo);
catalogue::FieldEffectTransistor ReadFieldEffectTransistor(const Fields& calculation, OutJson& echo);

// A quantity with its unit for the JSON output: {"value": ..., "unit": ...}.
OutJson Quantity(Real value, std::string_view unit);

}  // namespace batch
