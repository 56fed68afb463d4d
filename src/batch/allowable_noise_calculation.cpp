// Batch mode: the allowable noise figure of a receiver -- read and checked against the form's ranges,
// then run through the same model and report as the dialogue.

#include "batch/calculation_support.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "batch/transistors.h"
#include "calc/allowable_noise/allowable_noise.h"
#include "calc/yparams/run_yparameters.h"
#include "calc/yparams/yparams_model.h"
#include "catalogue/transistor.h"
#include "core/cp866.h"

namespace batch {

using catalogue::BipolarTransistor;
using catalogue::FieldEffectTransistor;
using core::StoreReal48;

namespace {

using calc::AllowableNoiseInput;

// A form field's symbol and units; a magnetic antenna (cases 5, 6) takes the
// field strength in place of the EMF.
InputName NameOf(AllowableNoiseInput input, calc::ReceiverCase c) {
  const bool magnetic = c == 5 || c == 6;
  switch (input) {
    case AllowableNoiseInput::Ea: return magnetic ? InputName{"Ea", "µV/m", "V/m"} : InputName{"Ea", "µV", "V"};
    case AllowableNoiseInput::Pc: return {"Pc", "pW", "W"};
    case AllowableNoiseInput::rA: return {"rA", "Ω", "Ω"};
    case AllowableNoiseInput::D: return {"D", "", ""};
    case AllowableNoiseInput::Fv: return {"Fv", "kHz", "Hz"};
    case AllowableNoiseInput::M: return {"M", "", ""};
    case AllowableNoiseInput::f: return {"f", "MHz", "Hz"};
    case AllowableNoiseInput::Hd: return {"Hd", "m", "m"};
    case AllowableNoiseInput::N: return {"N", "", ""};
    case AllowableNoiseInput::d0: return {"d0", "", ""};
    case AllowableNoiseInput::Ck: return {"Ck", "pF", "F"};
  }
  return {"?", "", ""};
}

Real& Target(calc::AllowableNoiseInputs& in, AllowableNoiseInput input) {
  switch (input) {
    case AllowableNoiseInput::Ea: return in.Ea;
    case AllowableNoiseInput::Pc: return in.Pc;
    case AllowableNoiseInput::rA: return in.rA;
    case AllowableNoiseInput::D: return in.D;
    case AllowableNoiseInput::Fv: return in.Fv;
    case AllowableNoiseInput::M: return in.M;
    case AllowableNoiseInput::f: return in.f;
    case AllowableNoiseInput::Hd: return in.Hd;
    case AllowableNoiseInput::N: return in.N;
    case AllowableNoiseInput::d0: return in.d0;
    case AllowableNoiseInput::Ck: return in.Ck;
  }
  return in.Ea;
}

RealField DocumentField(const calc::AllowableNoiseField& field, calc::ReceiverCase c) {
  return {NameOf(field.input, c).symbol, NameOf(field.input, c).entry_unit,
          core::FieldRange{field.min, field.max, field.default_value, field.above_min}};
}

}  // namespace

Outcome RunAllowableNoise(const Fields& f) {
  const std::string antenna = ReadChoice(f, "antenna", {"unmatched", "matched", "magnetic"});
  const std::string modulation = ReadChoice(f, "modulation", {"FM", "AM"});
  const calc::ReceiverCase c = calc::ReceiverCaseOf(
      antenna == "unmatched" ? calc::AntennaKind::Unmatched
      : antenna == "matched" ? calc::AntennaKind::Matched
                             : calc::AntennaKind::Magnetic,
      modulation == "FM" ? calc::ModulationKind::FM : calc::ModulationKind::AM);
  const bool matched = c == 2 || c == 4, magnetic = c == 5 || c == 6;
  const auto form = calc::AllowableNoiseForm(c);

  std::vector<std::string_view> known = Known({"antenna", "modulation"});
  for (const auto& field : form) known.push_back(NameOf(field.input, c).symbol);
  if (magnetic) known.insert(known.end(), {"kind", "transistor"});
  if (c == 6) known.push_back("f");
  CheckKnownFields(f, known);

  calc::AllowableNoiseInputs in;
  in.Ta = calc::kAmbientTemperature;
  OutJson inputs = OutJson::object();
  // The fields in the form's order, each converted to SI at once.
  for (std::size_t i = 0; i < form.size(); ++i) {
    const calc::AllowableNoiseField& field = form[i];
    RealField entry = DocumentField(field, c);
    if (field.input == AllowableNoiseInput::f) {
      // The working frequency of case 5 is also the transistor's: the
      // Y-parameter form takes it as well, so it must suit both.
      entry.range.min = std::max(entry.range.min, calc::kWorkingFrequencyMinMHz);
      entry.range.max = std::min(entry.range.max, calc::kWorkingFrequencyMaxMHz);
    }
    const Real typed = ReadReal(f, entry);
    EchoInput(inputs, entry, typed);
    Target(in, field.input) = StoreReal48(typed * field.to_si);
    if (matched && field.input == AllowableNoiseInput::Pc) {
      // A matched antenna: its signal as a power, or as an EMF when the power is 0.
      in.rA = calc::kMatchedAntennaResistance;
      const calc::AllowableNoiseField& emf = form[++i];
      const RealField emf_field = DocumentField(emf, c);
      if (in.Pc == 0) {
        const Real emf_typed = ReadReal(f, emf_field);
        EchoInput(inputs, emf_field, emf_typed);
        in.Ea = StoreReal48(emf_typed * emf.to_si);
        in.Pc = calc::MatchedAntennaPower(in.Ea);
      } else {
        if (Find(f, emf_field.name) != nullptr)
          Fail(f, "Ea is taken only when the power is given as \"Pc\": 0; here Pc = " + NumberText(typed) +
                      " pW gives the EMF");
        in.Ea = StoreReal48(calc::MatchedAntennaEmfMicrovolts(in.Pc) * emf.to_si);
      }
    }
  }

  // A magnetic antenna is loaded by the first transistor: its input
  // conductance at the working frequency.
  Real g11 = 0;
  OutJson transistor;
  std::string_view out_kind;
  if (magnetic) {
    const TransistorKind kind = ReadKind(f);
    Real F = in.f;
    if (c == 6) {
      const RealField field{"f", "MHz",
                            {calc::kWorkingFrequencyMinMHz, calc::kWorkingFrequencyMaxMHz,
                             calc::kDefaultWorkingFrequencyMHz}};
      const Real mhz = ReadReal(f, field);
      EchoInput(inputs, field, mhz);
      F = MegahertzToHertz(mhz);
    }
    if (kind == TransistorKind::kBipolar) {
      const BipolarTransistor t = ReadBipolarTransistor(f, transistor);
      const calc::BipolarYModel m = calc::ComputeBipolarModel(t, F);
      if (!m.impossible.empty()) FailImpossible(f, t.name, m.impossible);
      g11 = m.y.g11;
    } else {
      const FieldEffectTransistor t = ReadFieldEffectTransistor(f, transistor);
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
  out.report = calc::WriteAllowableNoiseReport(c, title, in, r).file_version;
  OutJson results = OutJson::object();
  results["title"] = core::Cp866ToUtf8(title);
  for (const auto& field : form) {
    const InputName name = NameOf(field.input, c);
    results[std::string(name.symbol)] = Quantity(Target(in, field.input), name.si_unit);
  }
  // Besides the case's own fields: the power of an unmatched antenna, the
  // fixed resistance of a matched one, the transistor's working point.
  if (c == 1 || c == 3) results["Pc"] = Quantity(in.Pc, "W");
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
  out.json["case"] = c;
  if (magnetic) out.json["kind"] = out_kind;
  out.json["inputs"] = inputs;
  if (magnetic) out.json["transistor"] = transistor;
  out.json["results"] = results;
  return out;
}

}  // namespace batch
