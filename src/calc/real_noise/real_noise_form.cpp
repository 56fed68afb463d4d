#include "calc/real_noise/real_noise_form.h"

#include <string_view>

#include "core/cp866.h"

namespace calc {

namespace {

using In = RealNoiseInputs;

constexpr std::string_view kMLabel = "КОЭФФИЦИЕНТ СВЯЗИ M [0.02 ..1] ....................."_cp;
constexpr std::string_view kSourceLabel = "АКТИВНАЯ ПРОВОДИМОСТЬ ИСТОЧНИКА  Gи=1/ra [СИМ]......"_cp;
constexpr std::string_view kLossLabel = "СОБСТВЕННАЯ АКТИВНАЯ ПРОВОДИМОСТЬ КОНТУРА Go[СИМ]..."_cp;
constexpr std::string_view kFrequencyLabel = "РАБОЧАЯ ЧАСТОТА  F[МГЦ] ............................"_cp;

constexpr RealNoiseField kBipolarFields[] = {
    {"M", kMLabel, 2, "", "", 1, {0.02L, 1, 0.1L}, &In::M},
    {"N", "КОЭФФИЦИЕНТ СВЯЗИ N [0.02 ..1] ....................."_cp, 4, "", "", 1, {0.02L, 1, 0.1L}, &In::N},
    {"G_i", kSourceLabel, 6, "S", "S", 1, {0, 1000, 0.04L}, &In::G_i},
    {"Go", kLossLabel, 8, "S", "S", 1, {0, 1000, 1e-5L}, &In::Go},
    {"F", kFrequencyLabel, 10, "MHz", "Hz", 1e6L, {0.01L, 1000, 10}, &In::F},
    {"I_k", "РАБОЧИЙ ТОК КОЛЛЕКТОРА Iк [ма]......................"_cp, 12, "mA", "mA", 1, {0.01L, 1000, 5}, &In::I_k},
};
constexpr RealNoiseField kFieldEffectFields[] = {
    {"M", kMLabel, 2, "", "", 1, {0.02L, 1, 0.1L}, &In::M},
    {"N", "КОЭФФИЦИЕНТ СВЯЗИ N [0.2 ..1] ......................"_cp, 4, "", "", 1, {0.2L, 1, 0.5L}, &In::N},
    {"G_i", kSourceLabel, 6, "S", "S", 1, {1e-8L, 1000, 0.04L}, &In::G_i},
    {"Go", kLossLabel, 8, "S", "S", 1, {1e-9L, 1000, 1e-5L}, &In::Go},
    {"F", kFrequencyLabel, 10, "MHz", "Hz", 1e6L, {0.01L, 1000, 10}, &In::F},
};

}  // namespace

std::span<const RealNoiseField> BipolarRealNoiseForm() { return kBipolarFields; }
std::span<const RealNoiseField> FieldEffectRealNoiseForm() { return kFieldEffectFields; }

}  // namespace calc
