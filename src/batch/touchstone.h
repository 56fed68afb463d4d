// A Y-parameter sweep as a Touchstone 1.1 two-port file: Y parameters in
// siemens (reference 1 Ω, as they are) or S parameters for a real reference
// impedance z0, frequencies in MHz, real and imaginary parts.
#pragma once

#include <string>
#include <string_view>

#include "calc/yparams/yparams_model.h"
#include "core/real48.h"
#include "core/report.h"

namespace batch {

// One point of a sweep: the working frequency in MHz and the Y parameters.
struct SweepPoint {
  core::Real mhz = 0;
  calc::YParameters y;
};

// What the Touchstone file holds.
struct TouchstoneFormat {
  bool s_parameters = false;
  core::Real z0 = 50;  // Ω, the reference impedance of S parameters
};

// The reference impedances --z0 accepts, Ω.
inline constexpr core::Real kMinReferenceImpedance = 1e-3L;
inline constexpr core::Real kMaxReferenceImpedance = 1e6L;

// The comment lines and the option line; kind names the transistor
// ("bipolar", "field-effect").
core::Lines TouchstoneHeader(std::string_view kind, const TouchstoneFormat& format = {});
// The data line of one point.
std::string TouchstoneLine(const SweepPoint& point, const TouchstoneFormat& format = {});
// The same line appended to out.
void AppendTouchstoneLine(std::string& out, const SweepPoint& point, const TouchstoneFormat& format = {});

}  // namespace batch
