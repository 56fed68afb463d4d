#include "calc/yparams/yparams_model.h"

#include "core/messages.h"

namespace calc {

namespace {

using core::StoreReal48;

// Thermal voltage in mV: r_e = 25.6 * alpha / I_k with I_k in mA.
constexpr Real kThermalVoltage = 25.6L;
// Fixed output conductance of the bipolar model, S (10 kOhm).
constexpr Real kOutputConductance = 1.0L / 10000.0L;

// The first figure of a bipolar transistor's data, in the order of its form,
// that a divisor of the model would be zero with.
core::Refusal ImpossibleBipolarData(const catalogue::BipolarTransistor& t) {
  if (t.h21 == 0) return core::Msg::kRefusalH21Zero;
  if (t.h21 == -1) return core::Msg::kRefusalH21MinusOne;
  if (t.f_gr == 0) return core::Msg::kRefusalFgrZero;
  if (t.t_k == 0) return core::Msg::kRefusalTkZero;
  if (t.C_k == 0) return core::Msg::kRefusalCkZero;
  if (t.I_k == 0) return core::Msg::kRefusalIkZero;
  if (t.w == 0) return core::Msg::kRefusalWZero;
  return {};
}

BipolarYModel Impossible(core::Refusal why) {
  BipolarYModel m;
  m.impossible = why;
  return m;
}

// The quantities of the bipolar model that do not depend on the frequency.
BipolarYModel BipolarTransistorModel(const catalogue::BipolarTransistor& t) {
  if (auto why = ImpossibleBipolarData(t); !why.empty()) return Impossible(why);

  BipolarYModel m;
  BipolarQuantities& q = m.q;
  const Real beta = t.h21;
  q.alpha = StoreReal48(beta / (beta + 1));
  q.r_b = StoreReal48(t.t_k * t.w / t.C_k);
  // Data that are each non-zero can still give a zero divisor: a base
  // resistance too small to store, or negative figures that cancel.
  if (q.r_b == 0) return Impossible(core::Msg::kRefusalRbZero);
  q.r_e = StoreReal48(kThermalVoltage * q.alpha / t.I_k);
  q.R_eq = StoreReal48(q.r_e + q.r_b / beta);
  if (q.R_eq == 0) return Impossible(core::Msg::kRefusalReqZero);
  q.f_S = StoreReal48(t.f_gr * q.R_eq / q.r_b);
  if (q.f_S == 0) return Impossible(core::Msg::kRefusalFsZero);
  return m;
}

// The rest of the bipolar model at the working frequency F, on m as
// BipolarTransistorModel gave it (not impossible).
void BipolarModelAt(const catalogue::BipolarTransistor& t, Real F, BipolarYModel& m) {
  BipolarQuantities& q = m.q;
  const Real beta = t.h21;
  q.xi = StoreReal48(F / q.f_S);
  q.nu = StoreReal48(F / t.f_gr);
  q.D = StoreReal48(1 + q.xi * q.xi);

  const Real omega = kTwoPi * F;
  const Real input = beta * q.R_eq * q.D;            // beta * R_eq * D
  const Real transfer = (beta + 1) * q.R_eq * q.D;   // (beta + 1) * R_eq * D
  YParameters& y = m.y;
  y.g11 = StoreReal48((1 + beta * q.nu * q.xi) / input);
  y.b11 = StoreReal48((beta * q.nu - q.xi) / input);
  y.g21 = StoreReal48(beta / transfer);
  y.b21 = StoreReal48(-beta * q.xi / transfer);
  y.g12 = StoreReal48(-omega * t.t_k * (beta * q.nu - q.xi) / input);
  y.b12 = StoreReal48(-omega * t.C_k + omega * t.t_k * (1 + beta * q.nu * q.xi) / input);
  y.g22 = StoreReal48(kOutputConductance + omega * t.t_k * q.xi / (q.R_eq * q.D));
  y.b22 = StoreReal48(omega * t.C_k * (1 + q.r_b / (q.R_eq * q.D)));
}

}  // namespace

BipolarYModel ComputeBipolarModel(const catalogue::BipolarTransistor& t, Real F) {
  BipolarYModel m = BipolarTransistorModel(t);
  if (m.impossible.empty()) BipolarModelAt(t, F, m);
  return m;
}

FieldEffectYModel ComputeFieldEffectModel(const catalogue::FieldEffectTransistor& t, Real F) {
  FieldEffectYModel m;
  if (t.R_ci == 0) {
    m.impossible = core::Msg::kRefusalRciZero;
    return m;
  }
  const Real gain_divisor = t.S * t.R_i + 1;
  if (gain_divisor == 0) {
    m.impossible = core::Msg::kRefusalSRiMinusOne;
    return m;
  }
  m.omega = StoreReal48(kTwoPi * F);
  const Real w = m.omega;
  YParameters& y = m.y;
  y.g11 = StoreReal48(w * w * t.R_i * t.C_zio * t.C_zio);
  y.b11 = StoreReal48(w * (t.C_zio + t.C_zco));
  y.g21 = StoreReal48(t.S / gain_divisor);
  y.b21 = StoreReal48(-w * t.C_zco);
  y.g12 = StoreReal48(0);
  y.b12 = StoreReal48(-w * t.C_zco);
  y.g22 = StoreReal48(1 / t.R_ci);
  y.b22 = StoreReal48(w * t.C_zco);
  return m;
}

YParametersSweep::YParametersSweep(const YParametersInputs& inputs) : inputs_(inputs) {
  if (inputs_.Bipolar()) bipolar_ = BipolarTransistorModel(inputs_.bipolar);
}

YParametersAt YParametersSweep::At(Real F) const {
  if (!inputs_.Bipolar()) {
    const FieldEffectYModel m = ComputeFieldEffectModel(inputs_.field_effect, F);
    return {m.impossible, m.y};
  }
  if (!bipolar_.impossible.empty()) return {bipolar_.impossible, {}};
  BipolarYModel m = bipolar_;
  BipolarModelAt(inputs_.bipolar, F, m);
  return {m.impossible, m.y};
}

YParametersResult CalculateYParameters(const YParametersInputs& inputs) {
  YParametersResult r;
  r.inputs = inputs;
  if (r.inputs.Bipolar()) {
    BipolarYModel m = ComputeBipolarModel(inputs.bipolar, inputs.F);
    r.impossible = std::move(m.impossible);
    r.q = m.q;
    r.y = m.y;
  } else {
    FieldEffectYModel m = ComputeFieldEffectModel(inputs.field_effect, inputs.F);
    r.impossible = std::move(m.impossible);
    r.omega = m.omega;
    r.y = m.y;
  }
  return r;
}

}  // namespace calc
