// Transistor records in working units (SI, collector current in mA).
#pragma once

#include <cstdint>
#include <string>

#include "core/real48.h"

namespace catalogue {

using core::Real;

// The two kinds of transistor, in the order of the dialogue's list.
enum class TransistorKind { kBipolar, kFieldEffect };

struct BipolarTransistor {
  std::string name;  // as shown in reports, 9 characters from a catalogue line
  std::string type;  // conduction type, "n-p-n"
  Real h21 = 0;      // current gain, common emitter
  Real t_k = 0;      // time constant of the internal feedback, s
  Real C_k = 0;      // collector junction capacitance, F
  Real I_k = 0;      // collector current, mA
  std::int16_t w = 0;  // manufacturing technology: 1 alloy, 2 alloy-diffused, 3 mesa
  Real f_gr = 0;     // transition frequency, Hz
};

struct FieldEffectTransistor {
  std::string name;
  std::string type;  // channel type, "n-тип"
  Real R_zi = 0;     // gate-source resistance, ohm
  Real R_ci = 0;     // drain-source resistance, ohm
  Real R_i = 0;      // source resistance, ohm
  Real C_cio = 0;    // output capacitance, F
  Real C_zio = 0;    // input capacitance, F
  Real C_zco = 0;    // gate-drain capacitance, F
  Real S = 0;        // transconductance, A/V
};

}  // namespace catalogue
