// The admittance parameters of a transistor at the working frequency.
#pragma once

#include "core/real48.h"

namespace calc {

// Eight reals in siemens: G + jB of Y11, Y21, Y12, Y22.
struct YParameters {
  core::Real g11 = 0, b11 = 0;
  core::Real g21 = 0, b21 = 0;
  core::Real g12 = 0, b12 = 0;
  core::Real g22 = 0, b22 = 0;
};

}  // namespace calc
