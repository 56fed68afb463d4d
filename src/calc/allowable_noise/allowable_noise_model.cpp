// Noise bandwidth and allowable noise figure of the six receiver cases.
#include <cmath>

#include "calc/allowable_noise/allowable_noise_model.h"
#include "core/cp866.h"
#include "core/messages.h"

namespace calc {

namespace {

using core::StoreReal48;

constexpr Real kBoltzmann = 1.38e-23L;                    // J/K
constexpr Real kTemperature = 293;                        // K, the noise temperature of the formulas
constexpr Real kBoltzmannTimesT = 4.0434e-21L;            // k * 293
constexpr Real kFourBoltzmann = 5.52e-23L;                // 4 * k
constexpr Real kMatchedCorrection = 0.07326007326007326L;  // 1 / 13.65, matched antenna

}  // namespace

ReceiverCase ReceiverCaseOf(AntennaKind antenna, ModulationKind modulation) {
  const bool fm = modulation == ModulationKind::FM;
  switch (antenna) {
    case AntennaKind::Unmatched: return fm ? ReceiverCase::FmUnmatched : ReceiverCase::AmUnmatched;
    case AntennaKind::Matched: return fm ? ReceiverCase::FmMatched : ReceiverCase::AmMatched;
    case AntennaKind::Magnetic: return fm ? ReceiverCase::FmMagnetic : ReceiverCase::AmMagnetic;
  }
  return fm ? ReceiverCase::FmUnmatched : ReceiverCase::AmUnmatched;
}

std::string CaseTitle(ReceiverCase c, core::Language language) {
  std::string title(IsFm(c) ? "ЧМ РПрУ"_cp : "АМ РПрУ"_cp);
  if (IsUnmatched(c))
    title += " С НЕСОГЛАСОВАННОЙ АНТЕННОЙ"_cp;
  else if (IsMatched(c))
    title += " С СОГЛАСОВАННОЙ АНТЕННОЙ"_cp;
  else
    title += " С МАГНИТНОЙ АНТЕННОЙ"_cp;
  return std::string(core::InLanguage(title, language));
}

AllowableNoiseFigure ComputeAllowableNoiseFigure(ReceiverCase c, AllowableNoiseInputs& in, Real g11) {
  AllowableNoiseFigure r;

  // Noise bandwidth: Carson's bandwidth with a margin for FM (2.0 with the
  // magnetic antenna), twice the highest modulation frequency with a margin for AM.
  if (IsFm(c) && !IsMagnetic(c))
    r.Bn = StoreReal48(2.2L * in.Fv * (in.M + 1 + std::sqrt(in.M)));
  else if (IsFm(c))
    r.Bn = StoreReal48(2.0L * in.Fv * (in.M + 1 + std::sqrt(in.M)));
  else
    r.Bn = StoreReal48(2.2L * in.Fv);

  if (IsUnmatched(c)) {
    // Unmatched antenna: the EMF against the thermal noise of its own resistance.
    if (!(in.rA > 0)) return AllowableNoiseFigure{};  // the form takes only rA above 0
    r.Nadm = StoreReal48(in.Ea * in.Ea / (in.rA * 4 * kBoltzmann * kTemperature * r.Bn * in.D));
    in.Pc = StoreReal48(in.Ea * in.Ea / in.rA);
  } else if (IsMatched(c)) {
    // Matched antenna: the available signal power against kTB.
    r.Nadm = StoreReal48(in.Pc / (kBoltzmannTimesT * r.Bn * in.D) - kMatchedCorrection);
  } else {
    // Magnetic antenna: the induced EMF against the noise of the input circuit's
    // equivalent loss resistance, the transistor input included.
    const Real rho = StoreReal48(1 / (kTwoPi * in.f * in.Ck));
    const Real de = StoreReal48(in.d0 + in.N * in.N * g11 * rho);
    const Real re = StoreReal48(de * rho);
    if (!(re > 0)) return AllowableNoiseFigure{};  // a circuit without losses: no meaning
    const Real emf = in.Ea * in.Hd;
    r.Nadm = StoreReal48(emf * emf / (kFourBoltzmann * kTemperature * r.Bn * in.D * re));
  }
  r.computed = true;
  return r;
}

AllowableNoiseResult CalculateAllowableNoise(const AllowableNoiseInputs& inputs) {
  AllowableNoiseResult r;
  r.inputs = inputs;
  AllowableNoiseInputs& in = r.inputs;
  const ReceiverCase c = in.receiver_case;
  if (IsMagnetic(c)) {
    // A magnetic antenna is loaded by the first transistor: its input
    // conductance at the working frequency.
    YParametersInputs transistor = in.transistor;
    if (c == ReceiverCase::AmMagnetic) transistor.F = in.f;
    const YParametersResult y = CalculateYParameters(transistor);
    if (!y.impossible.empty()) {
      r.impossible = y.impossible;
      return r;
    }
    in.f = transistor.F;
    r.g11 = y.y.g11;
  }
  r.figure = ComputeAllowableNoiseFigure(c, in, r.g11);
  return r;
}

Real MatchedAntennaEmfMicrovolts(Real Pc) { return StoreReal48(std::sqrt(Pc * kMatchedAntennaResistance) * 1e6L); }

Real MatchedAntennaPower(Real Ea) { return StoreReal48(Ea * Ea / kMatchedAntennaResistance); }

std::optional<Real> NadmDb(Real Nadm) {
  if (!(Nadm > 0)) return std::nullopt;
  return 10 * std::log(Nadm) / std::log(10.0L);
}

bool NadmBeyondRange(Real Nadm) { return Nadm >= core::kReal48Max; }

}  // namespace calc
