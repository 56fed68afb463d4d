// The stability and gain figures of a two-port, described once for every face
// that writes them (batch mode's JSON, the Python module).  Only one of MAG_dB
// and MSG_dB is given: the one the two-port's stability makes apply.
#pragma once

#include <array>

#include "calc/yparams/stability.h"
#include "core/result_field.h"

namespace calc {

namespace stability_results {

using S = TwoPortStability;

inline core::ResultValue K(const S& s) {
  return s.K_bounded ? core::ResultValue::Of(s.K) : core::ResultValue::None("unbounded: the two-port is unilateral");
}
inline core::ResultValue Mu(const S& s) {
  return s.mu_bounded ? core::ResultValue::Of(s.mu) : core::ResultValue::None("unbounded");
}
inline core::ResultValue Gain(const S& s) {
  return s.gain_given ? core::ResultValue::Of(s.gain_dB) : core::ResultValue::None(s.gain_status);
}
inline core::ResultValue Mag(const S& s) { return s.unconditionally_stable ? Gain(s) : core::ResultValue::Absent(); }
inline core::ResultValue Msg(const S& s) { return s.unconditionally_stable ? core::ResultValue::Absent() : Gain(s); }
inline core::ResultValue U(const S& s) {
  return s.U_given ? core::ResultValue::Of(s.U_dB) : core::ResultValue::None(s.U_status);
}

}  // namespace stability_results

// In the order batch mode writes them; the condition follows them as a text.
inline constexpr std::array<core::ResultField<TwoPortStability>, 7> kStabilityResults = {{
    {"z0", "Ω", &TwoPortStability::z0, nullptr},
    {"K", "", nullptr, &stability_results::K},
    {"Delta", "", &TwoPortStability::delta, nullptr},
    {"mu", "", nullptr, &stability_results::Mu},
    {"MAG_dB", "dB", nullptr, &stability_results::Mag},
    {"MSG_dB", "dB", nullptr, &stability_results::Msg},
    {"U_dB", "dB", nullptr, &stability_results::U},
}};

}  // namespace calc
