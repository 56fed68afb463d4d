// Batch mode: the real noise figure of the input stage -- read and checked against the form's ranges,
// then run through the same model and report as the dialogue.

#include "batch/calculation_support.h"

#include <string_view>
#include <vector>

#include "batch/transistors.h"
#include "calc/real_noise/real_noise_form.h"
#include "calc/real_noise/real_noise_model.h"
#include "calc/real_noise/real_noise_report.h"
#include "catalogue/transistor.h"
#include "core/cp866.h"

namespace batch {

using catalogue::BipolarTransistor;
using catalogue::FieldEffectTransistor;

Outcome RunRealNoise(const Fields& f, const Needs& needs) {
  // The fields known are those of the kind's form; a kind that is not one of
  // the two is told by ReadKind below.
  const Json* kind_field = Find(f, "kind");
  const bool bipolar_stage = kind_field == nullptr || !kind_field->is_string() || *kind_field != "field-effect";
  const auto form = bipolar_stage ? calc::BipolarRealNoiseForm() : calc::FieldEffectRealNoiseForm();
  std::vector<std::string_view> known = Known({"kind"});
  for (const calc::RealNoiseField& field : form) known.push_back(field.symbol);
  known.push_back("transistor");
  CheckKnownFields(f, known);
  const TransistorKind kind = ReadKind(f);

  // The form's fields in its order, each echoed as given.
  calc::RealNoiseInputs in;
  OutJson inputs = OutJson::object();
  OutJson* const echo_inputs = needs.json ? &inputs : nullptr;
  for (const calc::RealNoiseField& field : form) {
    const RealField entry{field.symbol, field.unit, field.range};
    const Real typed = ReadReal(f, entry);
    EchoInput(echo_inputs, entry, typed);
    in.*field.value = field.Working(typed);
  }

  Outcome out;
  OutJson transistor;
  OutJson* const echo = needs.json ? &transistor : nullptr;
  OutJson r = OutJson::object();
  if (kind == TransistorKind::kBipolar) {
    const BipolarTransistor t = ReadBipolarTransistor(f, *needs.catalogues, echo);
    const calc::BipolarNoiseResults n = calc::ComputeBipolarNoiseFigures(in, t);
    if (!n.impossible.empty()) FailImpossible(f, t.name, n.impossible);
    if (needs.report) out.report = std::move(calc::WriteBipolarNoiseReport(in, t, n).file);
    if (!needs.json) return out;
    r["F"] = Quantity(in.F, "Hz");
    using Status = calc::BipolarNoiseResults::K0Status;
    if (n.K0_status == Status::kComputed) {
      r["K0"] = Quantity(n.K0, "");
    } else {
      const char* why = n.K0_status == Status::kNoSource        ? "no source: G_i = 0"
                        : n.K0_status == Status::kSourceTooWeak ? "source too weak: G1 = M^2 G_i / N^2 rounds to 0"
                                                                : "beyond the range of a stored real";
      r["K0"] = OutJson{{"value", nullptr}, {"unit", "1"}, {"status", why}};
    }
    for (const auto& [name, value] : std::initializer_list<std::pair<const char*, Real>>{
             {"K1", n.K1}, {"N1", n.N1}, {"M1", n.M1}, {"K2", n.K2}, {"N2", n.N2}, {"M2", n.M2},
             {"K3", n.K3}, {"N3", n.N3}, {"M3", n.M3}, {"Koc", n.Koc}})
      r[name] = Quantity(value, "");
    const calc::BipolarStageQuantities& q = n.q;
    AddBipolarQuantities(r, q.model);
    r["g11"] = Quantity(q.g11, "S");
    r["b11"] = Quantity(q.b11, "S");
    r["g21"] = Quantity(q.g21, "S");
    r["b21"] = Quantity(q.b21, "S");
    r["c"] = Quantity(q.c, "S");
    r["G1"] = Quantity(q.G1, "S");
    r["G2"] = Quantity(q.G2, "S");
    r["g_b"] = Quantity(q.g_b, "S");
    r["R_n"] = Quantity(q.R_n, "Ω");
    r["G_sum"] = Quantity(q.G_sum, "S");
    r["G_opt"] = Quantity(q.G_opt, "S");
  } else {
    const FieldEffectTransistor t = ReadFieldEffectTransistor(f, *needs.catalogues, echo);
    const calc::FieldEffectNoiseResults n = calc::ComputeFieldEffectNoiseFigures(in, t);
    if (!n.impossible.empty()) FailImpossible(f, t.name, n.impossible);
    if (needs.report) out.report = std::move(calc::WriteFieldEffectNoiseReport(in, t, n).file);
    if (!needs.json) return out;
    r["F"] = Quantity(in.F, "Hz");
    for (const auto& [name, value] : std::initializer_list<std::pair<const char*, Real>>{
             {"K0", n.K0}, {"K1", n.K1}, {"N1", n.N1}, {"M1", n.M1}, {"K2", n.K2}, {"N2", n.N2}, {"M2", n.M2}})
      r[name] = Quantity(value, "");
    r["omega"] = Quantity(n.omega, "1/s");
    r["g11"] = Quantity(n.g11, "S");
    r["g21"] = Quantity(n.g21, "S");
    r["G1"] = Quantity(n.G1, "S");
    r["G2"] = Quantity(n.G2, "S");
    r["R_n"] = Quantity(n.R_n, "Ω");
    r["G_sum"] = Quantity(n.G_sum, "S");
  }
  out.json["kind"] = KindName(kind);
  out.json["inputs"] = std::move(inputs);
  out.json["transistor"] = std::move(transistor);
  out.json["results"] = std::move(r);
  return out;
}

}  // namespace batch
