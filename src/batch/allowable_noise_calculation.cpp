// Batch mode: the allowable noise figure of a receiver -- read and checked against the form's ranges,
// then run through the same model and report as the dialogue.

#include "batch/calculation_support.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>
#include <cmath>
#include <optional>

#include "batch/transistors.h"
#include "calc/allowable_noise/allowable_noise_form.h"
#include "calc/allowable_noise/allowable_noise_model.h"
#include "calc/allowable_noise/allowable_noise_report.h"
#include "calc/yparams/yparams_form.h"
#include "calc/yparams/yparams_model.h"
#include "catalogue/transistor.h"
#include "core/cp866.h"

namespace batch {

using catalogue::BipolarTransistor;
using catalogue::FieldEffectTransistor;

// The working frequency of the transistor loading a magnetic antenna, in an
// FM receiver, where the form of the case has no working frequency of its own.
constexpr std::string_view kTransistorFrequencySymbol = "f";

namespace {

// The position of a document's choice in its list, 1-based as the dialogue's
// lists count.
template <std::size_t N>
int Position(const std::string& choice, const std::array<std::string_view, N>& names) {
  return static_cast<int>(std::find(names.begin(), names.end(), choice) - names.begin()) + 1;
}

}  // namespace

Outcome RunAllowableNoise(const Fields& f, const Needs& needs) {
  const auto& antennas = calc::kAntennaNames;
  const auto& modulations = calc::kModulationNames;
  const std::string antenna = ReadChoice(f, "antenna", {antennas[0], antennas[1], antennas[2]});
  const std::string modulation = ReadChoice(f, "modulation", {modulations[0], modulations[1]});
  const calc::ReceiverCase c =
      calc::ReceiverCaseOf(static_cast<calc::AntennaKind>(Position(antenna, antennas)),
                           static_cast<calc::ModulationKind>(Position(modulation, modulations)));
  const bool matched = calc::IsMatched(c), magnetic = calc::IsMagnetic(c);
  const auto form = calc::AllowableNoiseForm(c);

  std::vector<std::string_view> known = Known({"antenna", "modulation"});
  for (const auto& field : form) known.push_back(field.symbol);
  if (magnetic) known.insert(known.end(), {"kind", "transistor"});
  if (c == calc::ReceiverCase::FmMagnetic) known.push_back(kTransistorFrequencySymbol);
  CheckKnownFields(f, known);

  // The fields in the form's order, each echoed as given and converted to SI.
  calc::AllowableNoiseInputs in;
  OutJson inputs = OutJson::object();
  OutJson* const echo_inputs = needs.json ? &inputs : nullptr;
  Real typed_power = 0;
  const auto ask = [&](const calc::AllowableNoiseField& field) {
    RealField entry{field.symbol, field.unit, field.range};
    if (field.value == &calc::AllowableNoiseInputs::f) {
      // The working frequency of an AM receiver with a magnetic antenna is
      // also the transistor's: the Y-parameter form takes it as well, so it
      // must suit both.
      entry.range.min = std::max(entry.range.min, calc::kWorkingFrequencyRange.min);
      entry.range.max = std::min(entry.range.max, calc::kWorkingFrequencyRange.max);
    }
    const Real typed = ReadReal(f, entry);
    EchoInput(echo_inputs, entry, typed);
    if (field.value == &calc::AllowableNoiseInputs::Pc) typed_power = typed;
    return typed;
  };
  // A matched antenna given a power: the EMF follows from it and is not taken.
  const auto computed = [&](const calc::AllowableNoiseField& emf, Real) {
    if (Find(f, emf.symbol) != nullptr)
      Fail(f, std::string(emf.symbol) + " is taken only when the power is given as \"Pc\": 0; here Pc = " +
                  NumberText(typed_power) + " pW gives the EMF");
  };
  calc::FillAllowableNoiseInputs(c, in, ask, computed);

  // A magnetic antenna is loaded by the first transistor: its input
  // conductance at the working frequency.
  Real g11 = 0;
  OutJson transistor;
  OutJson* const echo = needs.json ? &transistor : nullptr;
  std::string_view out_kind;
  if (magnetic) {
    const TransistorKind kind = ReadKind(f);
    Real F = in.f;
    if (c == calc::ReceiverCase::FmMagnetic) {
      // The transistor's working frequency, which the dialogue asks in the
      // Y-parameter form.
      const auto& form_field = calc::kBipolarYForm.frequency;
      const RealField field{kTransistorFrequencySymbol, form_field.unit, form_field.range};
      const Real mhz = ReadReal(f, field);
      EchoInput(echo_inputs, field, mhz);
      F = form_field.Working(mhz);
    }
    if (kind == TransistorKind::kBipolar) {
      const BipolarTransistor t = ReadBipolarTransistor(f, *needs.catalogues, echo);
      const calc::BipolarYModel m = calc::ComputeBipolarModel(t, F);
      if (!m.impossible.empty()) FailImpossible(f, t.name, m.impossible);
      g11 = m.y.g11;
    } else {
      const FieldEffectTransistor t = ReadFieldEffectTransistor(f, *needs.catalogues, echo);
      const calc::FieldEffectYModel m = calc::ComputeFieldEffectModel(t, F);
      if (!m.impossible.empty()) FailImpossible(f, t.name, m.impossible);
      g11 = m.y.g11;
    }
    in.f = F;
    out_kind = KindName(kind);
  }

  const calc::AllowableNoiseResults r = calc::ComputeAllowableNoiseFigure(c, in, g11);
  if (!r.computed)
    Fail(f, magnetic ? "cannot be calculated: the input conductance G11 of the transistor is negative and leaves "
                       "the input circuit without losses"
                     : "cannot be calculated: the antenna resistance rA is 0");

  Outcome out;
  const std::string title = calc::CaseTitle(c);
  if (needs.report) out.report = std::move(calc::WriteAllowableNoiseReport(c, in, r).file);
  if (!needs.json) return out;
  OutJson results = OutJson::object();
  results["title"] = core::Cp866ToUtf8(title);
  for (const auto& field : form) results[std::string(field.symbol)] = Quantity(in.*field.value, field.working_unit);
  // Besides the case's own fields: the power of an unmatched antenna, the
  // fixed resistance of a matched one, the transistor's working point.
  if (calc::IsUnmatched(c)) results["Pc"] = Quantity(in.Pc, "W");
  if (matched) results["rA"] = Quantity(in.rA, "Ω");
  if (magnetic) {
    results["f"] = Quantity(in.f, "Hz");
    results["g11"] = Quantity(g11, "S");
  }
  results["Ta"] = Quantity(in.Ta, "K");
  results["Bn"] = Quantity(r.Bn, "Hz");
  if (calc::NadmBeyondRange(r.Nadm)) {  // as the report has it: only a lower bound
    results["Nadm"] = OutJson{{"value", nullptr}, {"unit", "1"}, {"status", "beyond the range of a stored real"}};
    results["NadmDb"] = OutJson{{"value", nullptr}, {"unit", "dB"}, {"status", "beyond the range of a stored real"}};
  } else {
    results["Nadm"] = Quantity(r.Nadm, "");
    const std::optional<Real> db = calc::NadmDb(r.Nadm);
    results["NadmDb"] = db ? Quantity(*db, "dB") : OutJson{{"value", nullptr}, {"unit", "dB"}};
  }
  out.json["antenna"] = antenna;
  out.json["modulation"] = modulation;
  out.json["case"] = static_cast<int>(c);
  if (magnetic) out.json["kind"] = out_kind;
  out.json["inputs"] = std::move(inputs);
  if (magnetic) out.json["transistor"] = std::move(transistor);
  out.json["results"] = std::move(results);
  return out;
}

}  // namespace batch
