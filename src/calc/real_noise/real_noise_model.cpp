// Noise figures of the input stage: the source, the tuned input circuit and the
// transistor's noise sources referred to its input.
#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>

#include "calc/real_noise/real_noise_model.h"
#include "calc/yparams/yparams_model.h"
#include "core/messages.h"

namespace calc {

namespace {

using core::Msg;
using core::StoreReal48;

// Negative transistor data have no physical meaning and would make the noise
// conductances negative or the roots of the optimal couplings imaginary.  (A
// zero the model divides by is the Y-parameter model's own check.)
core::Refusal NegativeBipolarData(const catalogue::BipolarTransistor& t) {
  if (t.h21 < 0) return Msg::kRefusalH21Negative;
  if (t.f_gr < 0) return Msg::kRefusalFgrNegative;
  if (t.t_k < 0) return Msg::kRefusalTkNegative;
  if (t.C_k < 0) return Msg::kRefusalCkNegative;
  if (t.w < 0) return Msg::kRefusalWNegative;
  return {};
}

// Data that are each sound can still, at the extremes of what a catalogue line
// holds, round a divisor to 0 or a figure beyond the stored range.
core::Refusal OutOfRange() { return Msg::kRefusalOutOfRange; }

bool Positive(std::initializer_list<Real> values) {
  for (Real v : values)
    if (!(v > 0)) return false;
  return true;
}

// A value that a stored real holds without saturating.
bool Storable(Real value) { return std::fabs(value) < core::kReal48Max; }

bool AllStorable(std::initializer_list<Real> values) {
  for (Real v : values)
    if (!Storable(v)) return false;
  return true;
}

template <typename Results>
Results Impossible(core::Refusal why) {
  Results r;
  r.impossible = why;
  return r;
}

}  // namespace

BipolarNoiseResults ComputeBipolarNoiseFigures(const RealNoiseInputs& in,
                                               const catalogue::BipolarTransistor& t) {
  using Results = BipolarNoiseResults;
  if (auto why = NegativeBipolarData(t); !why.empty()) return Impossible<Results>(why);

  // The transistor at the working frequency, with the stage's operating current
  // in place of the catalogue's.
  catalogue::BipolarTransistor at_stage_current = t;
  at_stage_current.I_k = in.I_k;
  const BipolarYModel y = ComputeBipolarModel(at_stage_current, in.F);
  if (!y.impossible.empty()) return Impossible<Results>(y.impossible);

  Results r;
  BipolarStageQuantities& q = r.q;
  q.model = y.q;
  const Real beta = t.h21;
  const Real r_b = q.model.r_b;
  q.g11 = y.y.g11;
  q.b11 = y.y.b11;
  q.g21 = y.y.g21;
  q.b21 = -y.y.b21;
  q.c = StoreReal48(kTwoPi * in.F * t.C_k);

  // The input circuit and the noise sources referred to the transistor input.
  q.G1 = StoreReal48(in.M * in.M * in.G_i / (in.N * in.N));
  q.G2 = StoreReal48(in.Go / (in.N * in.N));
  q.g_b = StoreReal48(in.I_k * 20 * 0.001L / beta);
  const Real y21_squared = q.g21 * q.g21 + q.b21 * q.b21;
  if (!Positive({y21_squared})) return Impossible<Results>(OutOfRange());
  q.R_n = StoreReal48(in.I_k * 20 * 0.001L / y21_squared);
  q.G_sum = StoreReal48(q.G1 + q.G2 + q.g11);
  if (!Positive({q.g11, q.G_sum, q.R_n})) return Impossible<Results>(OutOfRange());

  // Noise figure with the entered couplings; without a source (G1 = 0) it has
  // no finite value.
  using K0Status = Results::K0Status;
  if (in.G_i == 0) {
    r.K0_status = K0Status::kNoSource;
  } else if (q.G1 == 0) {
    r.K0_status = K0Status::kSourceTooWeak;
  } else {
    const Real G12 = q.G1 + q.G2;
    const Real first_terms =
        StoreReal48(1 + q.G2 / q.G1 + r_b * G12 * G12 / q.G1 + r_b * q.b11 * q.b11 / q.G1);
    const Real base = 1 + r_b * G12;
    const Real K0 = first_terms + q.g_b * base * base / q.G1 + q.R_n * q.G_sum * q.G_sum / q.G1;
    r.K0_status = Storable(K0) ? K0Status::kComputed : K0Status::kBeyondRange;
    if (r.K0_status == K0Status::kComputed) r.K0 = StoreReal48(K0);
  }

  // Internal feedback through the collector capacitance.
  const Real G_sum2 = q.G_sum * q.G_sum;
  r.Koc = StoreReal48(1 + q.c * q.c * q.g21 * q.g21 / (G_sum2 * G_sum2));

  // Optimal mismatch: the source conductance at the input that gives the least noise.
  q.G_opt = StoreReal48(std::sqrt((q.g_b + r_b * q.b11 * q.b11 + q.R_n * q.g11 * q.g11) / (r_b + q.R_n)));
  if (!Positive({q.G_opt})) return Impossible<Results>(OutOfRange());
  r.K1 = StoreReal48(1 + 2 * (r_b * q.g_b + q.g11 * q.R_n + (r_b + q.R_n) * q.G_opt));
  if (in.G_i > q.G_opt) {
    r.N1 = StoreReal48(1);
    r.M1 = StoreReal48(std::sqrt(q.G_opt / in.G_i));
  } else {
    r.M1 = StoreReal48(1);
    r.N1 = StoreReal48(std::sqrt(in.G_i / q.G_opt));
  }

  // Optimal matching is not ensured with this model.
  r.K2 = r.N2 = r.M2 = 0;

  // Matching of the source to the transistor input (M3^2 * Gи / N3^2 = g11).
  const Real base_g11 = 1 + r_b * q.g11;
  r.K3 = StoreReal48(1 + (r_b + 4 * q.R_n) * q.g11 +
                     (q.g_b * base_g11 * base_g11 + r_b * q.b11 * q.b11) / q.g11);
  if (in.G_i > q.g11) {
    r.N3 = StoreReal48(1);
    r.M3 = StoreReal48(std::sqrt(q.g11 / in.G_i));
  } else {
    r.N3 = StoreReal48(std::sqrt(in.G_i / q.g11));
    r.M3 = StoreReal48(1);
  }
  if (!AllStorable({r.Koc, r.K1, r.K3})) return Impossible<Results>(OutOfRange());
  return r;
}

FieldEffectNoiseResults ComputeFieldEffectNoiseFigures(const RealNoiseInputs& in,
                                                       const catalogue::FieldEffectTransistor& t) {
  using Results = FieldEffectNoiseResults;
  // R_n = 0.75 / g21 with g21 = S / (S * R_i + 1); a negative source resistance
  // would make g11 and with it the optimal couplings meaningless.
  if (t.S == 0) return Impossible<Results>(Msg::kRefusalSZero);
  if (t.S < 0) return Impossible<Results>(Msg::kRefusalSNegative);
  if (t.R_i < 0) return Impossible<Results>(Msg::kRefusalRiNegative);

  Results r;
  r.omega = StoreReal48(kTwoPi * in.F);
  r.g11 = StoreReal48(r.omega * r.omega * t.R_i * t.C_zio * t.C_zio);
  r.g21 = StoreReal48(t.S / (t.S * t.R_i + 1));
  r.G1 = StoreReal48(in.M * in.M * in.G_i / (in.N * in.N));
  r.G2 = StoreReal48(in.Go / (in.N * in.N));
  if (!Positive({r.g21, r.G1, in.G_i})) return Impossible<Results>(OutOfRange());
  r.R_n = StoreReal48(0.75L / r.g21);
  r.G_sum = StoreReal48(r.G1 + r.G2 + r.g11);

  r.K0 = StoreReal48(1 + r.G2 / r.G1 + r.g11 / r.G1 + r.R_n * r.G_sum * r.G_sum / r.G1);

  // Matching of the source to circuit and transistor: M1^2 * Gи = Gp, the
  // conductance of circuit and transistor at the transistor input.
  const Real Gp = r.G2 + r.g11;
  if (!Positive({r.R_n * Gp})) return Impossible<Results>(OutOfRange());
  r.K1 = StoreReal48(2 + 4 * r.R_n * Gp);
  r.N1 = StoreReal48(1);
  r.M1 = StoreReal48(std::sqrt(Gp / in.G_i));

  // Least noise: M2^2 * Gи = Gp * sqrt(1 + 1 / (R_n * Gp)).
  const Real root = std::sqrt(1 + 1 / (r.R_n * Gp));
  r.K2 = StoreReal48(1 + 2 * r.R_n * Gp * (1 + root));
  r.N2 = StoreReal48(1);
  r.M2 = StoreReal48(r.M1 * std::sqrt(root));
  if (!AllStorable({r.K0, r.K1, r.M1, r.K2, r.M2})) return Impossible<Results>(OutOfRange());
  return r;
}

RealNoiseResult CalculateRealNoise(const RealNoiseInputs& inputs) {
  RealNoiseResult r;
  r.inputs = inputs;
  if (inputs.Bipolar()) {
    r.bipolar = ComputeBipolarNoiseFigures(inputs, inputs.bipolar);
    r.impossible = r.bipolar.impossible;
  } else {
    r.field_effect = ComputeFieldEffectNoiseFigures(inputs, inputs.field_effect);
    r.impossible = r.field_effect.impossible;
  }
  return r;
}

}  // namespace calc
