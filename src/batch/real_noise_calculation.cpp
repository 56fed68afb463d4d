// Batch mode: the real noise figure of the input stage -- read and checked against the form's ranges,
// then run through the same model and report as the dialogue.

#include "batch/calculation_support.h"

#include <string_view>
#include <vector>

#include "batch/result_json.h"
#include "batch/transistors.h"
#include "calc/real_noise/real_noise_form.h"
#include "calc/real_noise/real_noise_model.h"
#include "calc/real_noise/real_noise_report.h"
#include "calc/real_noise/real_noise_results.h"

namespace batch {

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
  calc::RealNoiseInputs in;
  in.kind = ReadKind(f);

  // The form's fields in its order, each echoed as given.
  OutJson inputs = OutJson::object();
  for (const calc::RealNoiseField& field : form) ReadFormField(f, field, in, needs.json ? &inputs : nullptr);
  OutJson transistor;
  ReadTransistorOf(f, *needs.catalogues, in, needs.json ? &transistor : nullptr);

  const calc::RealNoiseResult r = calc::CalculateRealNoise(in);
  if (!r.impossible.empty()) FailImpossible(f, in.TransistorName(), r.impossible);
  Outcome out;
  if (needs.report) out.report = std::move(calc::BuildRealNoiseReport(r, core::ChosenLanguage()).file);
  if (!needs.json) return out;
  OutJson results = OutJson::object();
  AddResults(results, calc::RealNoiseResults(in.kind), r);
  out.json["kind"] = KindName(in.kind);
  out.json["inputs"] = std::move(inputs);
  out.json["transistor"] = std::move(transistor);
  out.json["results"] = std::move(results);
  return out;
}

}  // namespace batch
