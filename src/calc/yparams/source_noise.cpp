#include "calc/yparams/source_noise.h"

#include <cmath>

namespace calc {

SourceNoise NoiseAtSource(const SourceNoiseInputs& in) {
  using core::Real;
  using core::StoreReal48;
  const Real ln10 = std::log(Real(10));
  // Yopt = (1 − Γopt) / (R·(1 + Γopt)).
  const Real gr = static_cast<Real>(in.gamma_opt.real()), gi = static_cast<Real>(in.gamma_opt.imag());
  const Real nr = 1 - gr, ni = -gi, dr = in.reference * (1 + gr), di = in.reference * gi;
  const Real d = dr * dr + di * di;
  const Real gopt = (nr * dr + ni * di) / d, bopt = (ni * dr - nr * di) / d;
  const Real rn = in.rn * in.reference;
  const Real dg = in.Gs - gopt, db = in.Bs - bopt;
  const Real f = in.f_min + rn / in.Gs * (dg * dg + db * db);
  SourceNoise out;
  out.Gs = StoreReal48(in.Gs);
  out.Bs = StoreReal48(in.Bs);
  out.NFmin_dB = StoreReal48(10 * std::log(in.f_min) / ln10);
  out.Gopt = StoreReal48(gopt);
  out.Bopt = StoreReal48(bopt);
  out.Rn = StoreReal48(rn);
  out.F = StoreReal48(f);
  out.NF_dB = StoreReal48(10 * std::log(f) / ln10);
  return out;
}

}  // namespace calc
