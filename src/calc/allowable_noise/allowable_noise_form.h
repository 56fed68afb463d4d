// The input forms of the six receiver cases, described once for the dialogue
// and for batch mode: each field's symbol, label and row, the unit it is
// typed in, what it accepts and offers, and the input it fills in SI units.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "calc/allowable_noise/allowable_noise_model.h"
#include "core/form_field.h"

namespace calc {

using AllowableNoiseField = core::FormField<AllowableNoiseInputs>;

// The fields of a case in the order the form asks them.  With a matched
// antenna the EMF field follows the power and is asked only when the power
// is given as 0 (FillAllowableNoiseInputs).
std::span<const AllowableNoiseField> AllowableNoiseForm(ReceiverCase receiver_case);

// The names batch documents give the list items, in the lists' order.
inline constexpr std::array<std::string_view, 3> kAntennaNames = {"unmatched", "matched", "magnetic"};
inline constexpr std::array<std::string_view, 2> kModulationNames = {"FM", "AM"};

// Fills in from the form of the case, field by field in the form's order:
// ask(field) gives a field's value as typed, in the field's unit.  A matched
// antenna takes its signal as a power, or as an EMF when the power is given
// as 0; otherwise the EMF follows from the power and rA = 75 ohm, and
// computed(emf_field, microvolts) is told it.  in.Ta is the ambient
// temperature.  The transistor of a magnetic antenna is not a part of the form.
template <typename Ask, typename Computed>
void FillAllowableNoiseInputs(ReceiverCase c, AllowableNoiseInputs& in, Ask ask, Computed computed) {
  in.receiver_case = c;
  in.Ta = kAmbientTemperature;
  const auto form = AllowableNoiseForm(c);
  for (std::size_t i = 0; i < form.size(); ++i) {
    const AllowableNoiseField& field = form[i];
    in.*field.value = field.Working(ask(field));
    if (IsMatched(c) && field.value == &AllowableNoiseInputs::Pc) {
      in.rA = kMatchedAntennaResistance;
      const AllowableNoiseField& emf = form[++i];
      if (in.Pc == 0) {
        in.Ea = emf.Working(ask(emf));
        in.Pc = MatchedAntennaPower(in.Ea);
      } else {
        const Real microvolts = MatchedAntennaEmfMicrovolts(in.Pc);
        computed(emf, microvolts);
        in.Ea = emf.Working(microvolts);
      }
    }
  }
}

}  // namespace calc
