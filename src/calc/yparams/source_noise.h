// The noise figure of a transistor at a source admittance from its noise
// parameters (minimum noise factor, optimum source reflection coefficient,
// normalised noise resistance): F = Fmin + Rn/Gs·|Ys − Yopt|².  A pure
// function; every figure is rounded to Real48 where it is stored.
#pragma once

#include <array>

#include "core/real48.h"
#include "core/result_field.h"
#include "core/two_port.h"

namespace calc {

struct SourceNoiseInputs {
  core::Real f_min = 1;           // minimum noise factor, a ratio
  core::Complex gamma_opt;        // for the reference resistance
  core::Real rn = 0;              // Rn over the reference resistance
  core::Real reference = 50;      // Ω
  core::Real Gs = 0.02L, Bs = 0;  // the source admittance, S (Gs > 0)
};

struct SourceNoise {
  core::Real Gs = 0, Bs = 0;      // S
  core::Real NFmin_dB = 0;        // dB
  core::Real Gopt = 0, Bopt = 0;  // the optimum source admittance, S
  core::Real Rn = 0;              // Ω
  core::Real F = 1;               // the noise factor at Gs + jBs, a ratio
  core::Real NF_dB = 0;           // dB
};

SourceNoise NoiseAtSource(const SourceNoiseInputs& in);

inline constexpr std::array<core::ResultField<SourceNoise>, 8> kSourceNoiseResults = {{
    {"Gs", "S", &SourceNoise::Gs, nullptr},
    {"Bs", "S", &SourceNoise::Bs, nullptr},
    {"NFmin_dB", "dB", &SourceNoise::NFmin_dB, nullptr},
    {"Gopt", "S", &SourceNoise::Gopt, nullptr},
    {"Bopt", "S", &SourceNoise::Bopt, nullptr},
    {"Rn", "Ω", &SourceNoise::Rn, nullptr},
    {"F", "", &SourceNoise::F, nullptr},
    {"NF_dB", "dB", &SourceNoise::NF_dB, nullptr},
}};

}  // namespace calc
