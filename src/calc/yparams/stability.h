// The stability and gain of a two-port from its Y-parameters: Rollett's
// stability factor K, the determinant Δ and the Edwards-Sinsky factor μ of its
// S-parameters, the maximum available gain of an unconditionally stable
// two-port or else its maximum stable gain, and Mason's unilateral power gain
// U.  A pure function; every figure is rounded to Real48 where it is stored.
#pragma once

#include <string_view>

#include "calc/yparams/yparams_model.h"

namespace calc {

// The reference impedance of Δ and μ, Ω (K, the gains and U do not depend on it).
inline constexpr Real kStabilityReferenceImpedance = 50;

struct TwoPortStability {
  Real z0 = kStabilityReferenceImpedance;
  // K = (2·G11·G22 − Re(Y12·Y21)) / |Y12·Y21|; unbounded for a unilateral
  // two-port (Y12·Y21 = 0), then K_bounded is false.
  bool K_bounded = false;
  Real K = 0;
  Real delta = 0;  // |S11·S22 − S12·S21| at z0
  // μ = (1 − |S11|²) / (|S22 − Δ·S11*| + |S12·S21|); unbounded when the
  // denominator vanishes.
  bool mu_bounded = false;
  Real mu = 0;
  // K > 1 and |Δ| < 1 (a unilateral two-port: G11 > 0 and G22 > 0).
  bool unconditionally_stable = false;
  // Unconditionally stable: the maximum available gain, dB (a simultaneous
  // conjugate match exists); otherwise the maximum stable gain |Y21/Y12|, dB,
  // which a unilateral two-port or one without forward transmission has not.
  bool gain_given = false;
  Real gain_dB = 0;
  std::string_view gain_status;  // why there is no gain, when gain_given is false
  // Mason's U = |Y21 − Y12|² / (4·(G11·G22 − G12·G21)), dB; undefined where
  // the denominator is not positive or the numerator vanishes.
  bool U_given = false;
  Real U_dB = 0;
  std::string_view U_status;
  // The conditions in words: "unconditionally stable: K > 1, |Δ| < 1", ...
  std::string_view condition;
};

TwoPortStability StabilityOf(const YParameters& y);

}  // namespace calc
