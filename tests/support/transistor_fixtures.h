// The transistors the new-transistor forms give with every default, in
// working units: the fixture of the transistor calculations' tests.
#pragma once

#include "catalogue/transistor.h"
#include "core/cp866.h"
#include "core/real48.h"

namespace transistor_fixtures {

inline catalogue::BipolarTransistor DefaultBipolar() {
  using core::StoreReal48;
  catalogue::BipolarTransistor t;
  t.name = "Неизвес. "_cp;
  t.type = "n-p-n";
  t.h21 = StoreReal48(100);
  t.f_gr = StoreReal48(1e9L);
  t.t_k = StoreReal48(5e-12L);
  t.C_k = StoreReal48(5e-12L);
  t.I_k = StoreReal48(5);
  t.w = 1;
  return t;
}

inline catalogue::FieldEffectTransistor DefaultFieldEffect() {
  using core::StoreReal48;
  catalogue::FieldEffectTransistor t;
  t.name = "Неизвестн"_cp;
  t.type = "n-тип"_cp;
  t.R_zi = StoreReal48(1e8L);
  t.R_ci = StoreReal48(1e5L);
  t.R_i = StoreReal48(40);
  t.C_cio = StoreReal48(2e-12L);
  t.C_zio = StoreReal48(5e-12L);
  t.C_zco = StoreReal48(1e-12L);
  t.S = StoreReal48(0.004L);
  return t;
}

}  // namespace transistor_fixtures
