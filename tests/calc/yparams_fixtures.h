// The transistors the new-transistor forms give with every default, in
// working units: the fixture of the Y-parameter tests.
#pragma once

#include "catalogue/transistor.h"
#include "core/cp866.h"
#include "core/real48.h"

namespace yparams_fixtures {

inline catalogue::BipolarTransistor DefaultBipolar() {
  catalogue::BipolarTransistor t;
  t.name = "Неизвес. "_cp;
  t.type = "n-p-n";
  t.h21 = 100;
  t.f_gr = 1e9L;
  t.t_k = core::StoreReal48(5e-12L);
  t.C_k = core::StoreReal48(5e-12L);
  t.I_k = 5;
  t.w = 1;
  return t;
}

inline catalogue::FieldEffectTransistor DefaultFieldEffect() {
  catalogue::FieldEffectTransistor t;
  t.name = "Неизвестн"_cp;
  t.type = "n-тип"_cp;
  t.R_zi = 1e8L;
  t.R_ci = 1e5L;
  t.R_i = 40;
  t.C_cio = core::StoreReal48(2e-12L);
  t.C_zio = core::StoreReal48(5e-12L);
  t.C_zco = core::StoreReal48(1e-12L);
  t.S = core::StoreReal48(0.004L);
  return t;
}

}  // namespace yparams_fixtures
