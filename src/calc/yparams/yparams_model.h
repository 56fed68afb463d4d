// The Y-parameter models: the admittances of a transistor at the working
// frequency from its data, bipolar (an equivalent circuit of base spreading
// and emitter resistance, transition frequency and internal feedback) and
// field-effect (resistances, capacitances and transconductance).  Pure
// functions; every quantity is rounded to Real48 where it is stored.
#pragma once

#include <string>

#include "catalogue/transistor.h"
#include "core/messages.h"
#include "core/real48.h"

namespace calc {

using core::Real;

// The admittance parameters of a transistor at the working frequency.
// Eight reals in siemens: G + jB of Y11, Y21, Y12, Y22.
struct YParameters {
  core::Real g11 = 0, b11 = 0;
  core::Real g21 = 0, b21 = 0;
  core::Real g12 = 0, b12 = 0;
  core::Real g22 = 0, b22 = 0;
};

// 2*pi to the full precision of the arithmetic.
inline constexpr Real kTwoPi = 6.283185307179586476925286766559L;

// The intermediate quantities of the bipolar model.
struct BipolarQuantities {
  Real alpha = 0;  // current gain, common base
  Real r_b = 0;    // base spreading resistance, ohm
  Real r_e = 0;    // emitter resistance, ohm
  Real R_eq = 0;   // low-frequency input resistance over beta, ohm
  Real f_S = 0;    // cut-off frequency of the transconductance, Hz
  Real xi = 0;     // F / f_S
  Real nu = 0;     // F / f_gr
  Real D = 0;      // 1 + xi^2
};

// The outcome of a model.  impossible is empty when the data allow the
// calculation; otherwise it names the message of the figure of the transistor's
// data that the model would have to divide by while it is zero (for example
// Msg::kRefusalCkZero, "емкость коллекторного перехода Cк = 0"), and the results
// are all zero.
struct BipolarYModel {
  core::Refusal impossible;
  BipolarQuantities q;
  YParameters y;
};

struct FieldEffectYModel {
  core::Refusal impossible;
  Real omega = 0;  // angular frequency, 1/s
  YParameters y;
};

// F is the working frequency in Hz; the transistor is in working units.
BipolarYModel ComputeBipolarModel(const catalogue::BipolarTransistor& t, Real F);
FieldEffectYModel ComputeFieldEffectModel(const catalogue::FieldEffectTransistor& t, Real F);

// The whole calculation: a transistor of either kind at its working frequency.
struct YParametersInputs {
  catalogue::TransistorKind kind = catalogue::TransistorKind::kBipolar;
  Real F = 0;                            // working frequency, Hz
  catalogue::BipolarTransistor bipolar;  // in working units; the kind's record alone is used
  catalogue::FieldEffectTransistor field_effect;

  bool Bipolar() const { return kind == catalogue::TransistorKind::kBipolar; }
  // The name of the transistor, as the reports show it.
  const std::string& TransistorName() const { return Bipolar() ? bipolar.name : field_effect.name; }
};

struct YParametersResult {
  YParametersInputs inputs;  // as the calculation took them
  // Empty when the transistor's data allow the calculation; otherwise the
  // figure that makes it impossible (as the models give it), and the
  // results are all zero.
  core::Refusal impossible;
  YParameters y;
  BipolarQuantities q;  // a bipolar transistor's model
  Real omega = 0;       // a field-effect transistor's angular frequency, 1/s
};

YParametersResult CalculateYParameters(const YParametersInputs& inputs);

// The admittances alone at one frequency, and the refusal as
// CalculateYParameters gives it.
struct YParametersAt {
  core::Refusal impossible;
  YParameters y;
};

// One transistor at many working frequencies (a sweep): what does not depend
// on the frequency is worked out once, in the same arithmetic, so that At(F)
// gives the y and the refusal of CalculateYParameters at F.
class YParametersSweep {
 public:
  explicit YParametersSweep(const YParametersInputs& inputs);
  YParametersAt At(Real F) const;  // F in Hz

 private:
  YParametersInputs inputs_;
  BipolarYModel bipolar_;  // the quantities that do not depend on F
};

}  // namespace calc
