// The quantities of the allowable noise figure, described once for every
// face that writes them (batch mode's JSON, the Python module).  They follow
// the inputs of the case's form as the calculation took them (each in its
// working unit): the power of an unmatched antenna, the fixed resistance of a
// matched one, the transistor's working point for a magnetic one, then the
// temperature, the noise bandwidth and the figure.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "calc/allowable_noise/allowable_noise_model.h"
#include "core/real48.h"
#include "core/result_field.h"

namespace calc {

namespace allowable_noise_results {

using R = AllowableNoiseResult;
using core::ResultValue;

// Said of a figure that went beyond the number range (only a lower bound).
inline constexpr std::string_view kBeyondRange = "beyond the range of a stored real";
// Said of the figure in decibels when there is none: the required
// signal-to-noise ratio D cannot be reached with this signal, not even by a
// noiseless receiver (the report says so too).
inline constexpr std::string_view kUnreachable = "the required signal-to-noise ratio D is unreachable with this signal";

inline ResultValue UnmatchedPower(const R& r) {
  return IsUnmatched(r.inputs.receiver_case) ? ResultValue::Of(r.inputs.Pc) : ResultValue::Absent();
}
inline ResultValue MatchedResistance(const R& r) {
  return IsMatched(r.inputs.receiver_case) ? ResultValue::Of(r.inputs.rA) : ResultValue::Absent();
}
inline ResultValue TransistorFrequency(const R& r) {
  return IsMagnetic(r.inputs.receiver_case) ? ResultValue::Of(r.inputs.f) : ResultValue::Absent();
}
inline ResultValue TransistorConductance(const R& r) {
  return IsMagnetic(r.inputs.receiver_case) ? ResultValue::Of(r.g11) : ResultValue::Absent();
}
inline ResultValue Figure(const R& r) {
  if (NadmBeyondRange(r.figure.Nadm)) return ResultValue::None(kBeyondRange);
  return ResultValue::Of(r.figure.Nadm);
}
// None with its status when even a noiseless receiver falls short of D.
inline ResultValue FigureDb(const R& r) {
  if (NadmBeyondRange(r.figure.Nadm)) return ResultValue::None(kBeyondRange);
  const std::optional<Real> db = NadmDb(r.figure.Nadm);
  return db ? ResultValue::Of(*db) : ResultValue::None(kUnreachable);
}

}  // namespace allowable_noise_results

inline constexpr std::array<core::ResultField<AllowableNoiseResult>, 8> kAllowableNoiseResults = {{
    {"Pc", "W", nullptr, allowable_noise_results::UnmatchedPower},
    {"rA", "Ω", nullptr, allowable_noise_results::MatchedResistance},
    {"f", "Hz", nullptr, allowable_noise_results::TransistorFrequency},
    {"g11", "S", nullptr, allowable_noise_results::TransistorConductance},
    {"Ta", "K", nullptr, &core::Within<&AllowableNoiseResult::inputs, &AllowableNoiseInputs::Ta>},
    {"Bn", "Hz", nullptr, &core::Within<&AllowableNoiseResult::figure, &AllowableNoiseFigure::Bn>},
    {"Nadm", "", nullptr, allowable_noise_results::Figure},
    {"NadmDb", "dB", nullptr, allowable_noise_results::FigureDb},
}};

}  // namespace calc
