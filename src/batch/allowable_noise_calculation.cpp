// Batch mode: the allowable noise figure of a receiver -- read and checked against the form's ranges,
// then run through the same model and report as the dialogue.

#include "batch/allowable_noise_calculation.h"

#include "batch/calculation_support.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "batch/result_json.h"
#include "batch/transistors.h"
#include "calc/allowable_noise/allowable_noise_form.h"
#include "calc/allowable_noise/allowable_noise_model.h"
#include "calc/allowable_noise/allowable_noise_report.h"
#include "calc/allowable_noise/allowable_noise_results.h"
#include "calc/yparams/yparams_form.h"
#include "core/cp866.h"

namespace batch {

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

ReceiverChoice ReadReceiverChoice(const Fields& f) {
  const auto& antennas = calc::kAntennaNames;
  const auto& modulations = calc::kModulationNames;
  ReceiverChoice choice;
  choice.antenna = ReadChoice(f, "antenna", {antennas[0], antennas[1], antennas[2]});
  choice.modulation = ReadChoice(f, "modulation", {modulations[0], modulations[1]});
  choice.c = calc::ReceiverCaseOf(static_cast<calc::AntennaKind>(Position(choice.antenna, antennas)),
                                  static_cast<calc::ModulationKind>(Position(choice.modulation, modulations)));
  return choice;
}

std::vector<std::string_view> ReceiverFields(calc::ReceiverCase c) {
  std::vector<std::string_view> fields{"antenna", "modulation"};
  for (const auto& field : calc::AllowableNoiseForm(c)) fields.push_back(field.symbol);
  if (calc::IsMagnetic(c)) fields.insert(fields.end(), {"kind", "transistor"});
  if (c == calc::ReceiverCase::FmMagnetic) fields.push_back(kTransistorFrequencySymbol);
  return fields;
}

calc::AllowableNoiseInputs ReadCaseForm(const Fields& f, calc::ReceiverCase c, OutJson* inputs) {
  calc::AllowableNoiseInputs in;
  Real typed_power = 0;
  const auto ask = [&](const calc::AllowableNoiseField& field) {
    core::FieldRange range = field.range;
    if (field.value == &calc::AllowableNoiseInputs::f) {
      // The working frequency of an AM receiver with a magnetic antenna is
      // also the transistor's: the Y-parameter form takes it as well, so it
      // must suit both.
      range.min = std::max(range.min, calc::kWorkingFrequencyRange.min);
      range.max = std::min(range.max, calc::kWorkingFrequencyRange.max);
    }
    const Real typed = ReadReal(f, field.symbol, field.unit, range);
    EchoInput(inputs, field, typed);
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
  return in;
}

calc::YParametersInputs ReadLoadingTransistor(const Fields& f, calc::ReceiverCase c, Catalogues& catalogues,
                                              OutJson* inputs, OutJson* echo) {
  calc::YParametersInputs t;
  t.kind = ReadKind(f);
  if (c == calc::ReceiverCase::FmMagnetic) {
    const auto& field = calc::kBipolarYForm.frequency;
    const Real mhz = ReadReal(f, kTransistorFrequencySymbol, field.unit, field.range);
    if (inputs != nullptr) (*inputs)[std::string(kTransistorFrequencySymbol)] = Quantity(mhz, field.unit);
    t.F = field.Working(mhz);
  }
  ReadTransistorOf(f, catalogues, t, echo);
  return t;
}

Outcome RunAllowableNoise(const Fields& f, const Needs& needs) {
  const ReceiverChoice choice = ReadReceiverChoice(f);
  const std::string& antenna = choice.antenna;
  const std::string& modulation = choice.modulation;
  const calc::ReceiverCase c = choice.c;
  const bool magnetic = calc::IsMagnetic(c);
  const auto form = calc::AllowableNoiseForm(c);

  std::vector<std::string_view> known{"calculation"};
  for (std::string_view field : ReceiverFields(c)) known.push_back(field);
  CheckKnownFields(f, known);

  OutJson inputs = OutJson::object(), transistor;
  calc::AllowableNoiseInputs in = ReadCaseForm(f, c, needs.json ? &inputs : nullptr);
  if (magnetic)
    in.transistor = ReadLoadingTransistor(f, c, *needs.catalogues, needs.json ? &inputs : nullptr,
                                          needs.json ? &transistor : nullptr);

  const calc::AllowableNoiseResult r = calc::CalculateAllowableNoise(in);
  if (!r.impossible.empty()) FailImpossible(f, in.transistor.TransistorName(), r.impossible);
  if (!r.figure.computed)
    Fail(f, magnetic ? "cannot be calculated: the input conductance G11 of the transistor is negative and leaves "
                       "the input circuit without losses"
                     : "cannot be calculated: the antenna resistance rA is 0");

  Outcome out;
  if (needs.report) out.report = std::move(calc::BuildAllowableNoiseReport(r, core::ChosenLanguage()).file);
  if (!needs.json) return out;
  OutJson results = OutJson::object();
  results["title"] = core::Cp866ToUtf8(calc::CaseTitle(c, core::ChosenLanguage()));
  AddFormResults(results, form, r.inputs);
  AddResults(results, calc::kAllowableNoiseResults, r);
  out.json["antenna"] = antenna;
  out.json["modulation"] = modulation;
  out.json["case"] = static_cast<int>(c);
  if (magnetic) out.json["kind"] = KindName(in.transistor.kind);
  out.json["inputs"] = std::move(inputs);
  if (magnetic) out.json["transistor"] = std::move(transistor);
  out.json["results"] = std::move(results);
  return out;
}

}  // namespace batch
