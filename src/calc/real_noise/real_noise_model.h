// Real noise figure of the receiver's input stage: a tuned input circuit
// between the signal source (conductance Gи, coupled with M) and a bipolar or
// field-effect transistor (coupled with N), with the circuit's own losses Go.
// All noise figures are ratios (times), not decibels.
#pragma once

#include <string>

#include "calc/yparams/yparams_model.h"
#include "catalogue/transistor.h"
#include "core/real48.h"

namespace calc {

using core::Real;

// The form's data, each stored as a Real48, and the transistor.  F is in Hz;
// I_k (Iк) stays in mA.
struct RealNoiseInputs {
  Real M = 0;    // coupling of the source to the input circuit
  Real N = 0;    // coupling of the transistor input to the input circuit
  Real G_i = 0;  // Gи, active conductance of the source, S
  Real Go = 0;   // own active conductance of the input circuit, S
  Real F = 0;    // working frequency, Hz
  Real I_k = 0;  // Iк, operating collector current, mA (bipolar stage only)
  catalogue::TransistorKind kind = catalogue::TransistorKind::kBipolar;
  catalogue::BipolarTransistor bipolar;  // in working units; the kind's record alone is used
  catalogue::FieldEffectTransistor field_effect;

  bool Bipolar() const { return kind == catalogue::TransistorKind::kBipolar; }
  // The name of the transistor, as the reports show it.
  const std::string& TransistorName() const { return Bipolar() ? bipolar.name : field_effect.name; }
};

// The bipolar transistor at the working frequency and operating current.
struct BipolarStageQuantities {
  BipolarQuantities model;  // alpha, r_b, r_e, R_eq, f_S, xi, nu, D as for the Y-parameters
  Real g11 = 0, b11 = 0, g21 = 0;
  Real b21 = 0;  // magnitude of Im Y21 (enters only squared)
  Real c = 0;    // feedback susceptance of the collector capacitance, S
  // Input-circuit and noise quantities referred to the transistor input.
  Real G1 = 0;     // source conductance transformed to the input, S
  Real G2 = 0;     // circuit losses transformed to the input, S
  Real g_b = 0;    // noise conductance of the base current, S
  Real R_n = 0;    // noise resistance of the collector current, ohm
  Real G_sum = 0;  // GΣ, total conductance at the input, S
  Real G_opt = 0;  // source conductance at the input for the least noise, S
};

struct BipolarNoiseResults {
  // Empty when the transistor's data allow the calculation; otherwise the
  // figure that makes it impossible, for the red box, and the
  // results are all 0.
  core::Refusal impossible;
  // K0 exists only when the source conductance reaches the transistor input
  // (G1 > 0) and its value is one a stored real holds; otherwise K0 holds 0
  // and the report says why.
  enum class K0Status {
    kComputed,
    kNoSource,        // Gи = 0
    kSourceTooWeak,   // Gи so small that G1 = M^2 Gи / N^2 rounds to 0
    kBeyondRange,     // K0 above the largest stored real (about 1.7e38)
  };
  K0Status K0_status = K0Status::kNoSource;
  Real K0 = 0;                  // with the entered M and N
  Real K1 = 0, N1 = 0, M1 = 0;  // optimal mismatch
  Real K2 = 0, N2 = 0, M2 = 0;  // optimal matching: not ensured, all 0
  Real K3 = 0, N3 = 0, M3 = 0;  // matching
  Real Koc = 0;                 // factor of the internal feedback
  BipolarStageQuantities q;
};

struct FieldEffectNoiseResults {
  core::Refusal impossible;  // as for the bipolar stage
  Real omega = 0, g11 = 0, g21 = 0, G1 = 0, G2 = 0, R_n = 0, G_sum = 0;
  Real K0 = 0;
  Real K1 = 0, N1 = 0, M1 = 0;  // matching of the source to circuit and transistor
  Real K2 = 0, N2 = 0, M2 = 0;  // least noise
};

// The whole calculation: the figures of the stage of the inputs' kind.
struct RealNoiseResult {
  RealNoiseInputs inputs;                // as the calculation took them
  core::Refusal impossible;              // the figure that makes it impossible, as the stage's results give it
  BipolarNoiseResults bipolar;           // a bipolar stage's figures
  FieldEffectNoiseResults field_effect;  // a field-effect stage's figures
};

RealNoiseResult CalculateRealNoise(const RealNoiseInputs& inputs);

// The models of the two stages, for the transistor t (the inputs' own
// transistor records aside): pure functions, every quantity stored as a
// Real48 in the order of the calculation.  Whatever the data, they return
// finite numbers, never NaN or infinity: data that leave the model without a
// meaning (a figure it divides by read as 0 from a catalogue line, a negative
// figure) give `impossible`.
BipolarNoiseResults ComputeBipolarNoiseFigures(const RealNoiseInputs& in,
                                               const catalogue::BipolarTransistor& t);
FieldEffectNoiseResults ComputeFieldEffectNoiseFigures(const RealNoiseInputs& in,
                                                       const catalogue::FieldEffectTransistor& t);

}  // namespace calc
