// Allowable noise figure of a receiver: the largest noise figure the receiver
// may have so that a given signal at the antenna still gives the required
// signal-to-noise ratio D in front of the detector.  Six receiver cases: an FM
// or AM receiver with an unmatched antenna (EMF and radiation resistance), a
// matched 75-ohm antenna (signal power) or a magnetic antenna (field strength
// and effective height, loaded by the tuned input circuit and the input
// conductance of the first transistor).
#pragma once

#include <optional>
#include <string>

#include "calc/yparams/yparams_model.h"
#include "core/messages.h"
#include "core/real48.h"

namespace calc {

using core::Real;

// Positions in the antenna and modulation lists.
enum class AntennaKind { Unmatched = 1, Matched = 2, Magnetic = 3 };
enum class ModulationKind { FM = 1, AM = 2 };

// The receiver case, numbered as the results show it.
enum class ReceiverCase {
  FmUnmatched = 1,
  FmMatched = 2,
  AmUnmatched = 3,
  AmMatched = 4,
  AmMagnetic = 5,
  FmMagnetic = 6,
};
ReceiverCase ReceiverCaseOf(AntennaKind antenna, ModulationKind modulation);
constexpr bool IsFm(ReceiverCase c) {
  return c == ReceiverCase::FmUnmatched || c == ReceiverCase::FmMatched || c == ReceiverCase::FmMagnetic;
}
constexpr bool IsUnmatched(ReceiverCase c) { return c == ReceiverCase::FmUnmatched || c == ReceiverCase::AmUnmatched; }
constexpr bool IsMatched(ReceiverCase c) { return c == ReceiverCase::FmMatched || c == ReceiverCase::AmMatched; }
constexpr bool IsMagnetic(ReceiverCase c) { return c == ReceiverCase::AmMagnetic || c == ReceiverCase::FmMagnetic; }

// The case title (CP866), the modulation prefix and the antenna suffix.
std::string CaseTitle(ReceiverCase receiver_case, core::Language language = core::Language::kRussian);

inline constexpr Real kMatchedAntennaResistance = 75;  // ohm
inline constexpr Real kAmbientTemperature = 293;       // K, every run

// A matched antenna's signal given as a power Pc (W): its EMF in µV, as the
// form shows it.  Given as an EMF Ea (V, with Pc 0): its power, W.
Real MatchedAntennaEmfMicrovolts(Real Pc);
Real MatchedAntennaPower(Real Ea);

// The inputs of one run in SI units, each stored as a Real48, as the form of
// the case fills them in (FillAllowableNoiseInputs).  A quantity that the
// case does not ask has no meaning in that case.
struct AllowableNoiseInputs {
  ReceiverCase receiver_case = ReceiverCase::FmUnmatched;
  Real Ea = 0;   // EMF in the antenna, V; field strength in V/m (magnetic antenna)
  Real Pc = 0;   // signal power from the antenna, W
  Real rA = 0;   // antenna resistance, ohm (75 for a matched antenna)
  Real D = 0;    // required signal-to-noise ratio in front of the detector, times
  Real Fv = 0;   // Fв, modulation frequency, Hz
  Real M = 0;    // FM index
  Real f = 0;    // working frequency, Hz
  Real Hd = 0;   // Нd, effective height of a magnetic antenna, m
  Real N = 0;    // coupling of the transistor to the input circuit
  Real d0 = 0;   // intrinsic damping of the input circuit, times
  Real Ck = 0;   // Cк, input-circuit capacitance, F
  Real Ta = 0;   // ambient temperature, K
  // The first transistor, which loads a magnetic antenna.  An FM receiver's
  // works at transistor.F; an AM receiver's at the working frequency f.
  YParametersInputs transistor;
};

struct AllowableNoiseFigure {
  // False when the formulas have no meaning for these inputs, and Bn, Nadm
  // hold 0: the input circuit loaded by the transistor has no positive loss
  // resistance left (a negative input conductance G11), or an unmatched
  // antenna has no resistance (which the form does not accept).
  bool computed = false;
  Real Bn = 0;    // noise bandwidth of the receiver, Hz
  Real Nadm = 0;  // allowable noise figure, times; <= 0 when D cannot be reached
};

// The whole calculation: for a magnetic antenna the Y-parameters of the
// transistor first, then the model.
struct AllowableNoiseResult {
  // As the calculation took them: with the power Pc of an unmatched antenna,
  // and for a magnetic antenna the working frequency f of the transistor.
  AllowableNoiseInputs inputs;
  // Empty unless the transistor's data make its Y-parameters impossible: the
  // figure the Y-parameter model gives, and nothing else is computed.
  core::Refusal impossible;
  Real g11 = 0;  // input conductance of the transistor at f, S (magnetic antenna)
  AllowableNoiseFigure figure;
};

AllowableNoiseResult CalculateAllowableNoise(const AllowableNoiseInputs& inputs);

// The model.  An unmatched antenna also writes Pc = Ea^2 / rA into the inputs.
// A magnetic antenna takes g11, the input conductance of the transistor at the
// working frequency f of the inputs (both from the Y-parameter calculation).
AllowableNoiseFigure ComputeAllowableNoiseFigure(ReceiverCase receiver_case, AllowableNoiseInputs& in, Real g11 = 0);

// The allowable noise figure in decibels; none for Nadm <= 0.
std::optional<Real> NadmDb(Real Nadm);

// True when Nadm went beyond the number range (a vanishing antenna
// resistance) and its stored value is only a lower bound.
bool NadmBeyondRange(Real Nadm);

}  // namespace calc
