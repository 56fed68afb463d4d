// Batch mode: the preselector filter -- read and checked against the form's ranges,
// then run through the same calculation and report as the dialogue.

#include "batch/calculation_support.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "batch/result_json.h"
#include "batch/transistors.h"  // Quantity
#include "calc/filter/filter_circuit.h"
#include "calc/filter/filter_form.h"
#include "calc/filter/filter_model.h"
#include "calc/filter/filter_report.h"
#include "calc/filter/netlist.h"
#include "core/cp866.h"

namespace batch {

namespace {

namespace flt = calc::filter;

// The fields of a form in its order, each read, echoed and stored in working
// units as the dialogue stores it.
void ReadForm(const Fields& f, std::span<const flt::FilterField> form, flt::FilterInputs& in, OutJson* inputs) {
  for (const flt::FilterField& field : form) ReadFormField(f, field, in, inputs);
}

// The terminating resistance of the circuit, when the document gives it.
constexpr std::string_view kR0 = "R0", kR0Unit = "Ω";
constexpr core::FieldRange kR0Range{flt::kMinTerminatingResistance, flt::kMaxTerminatingResistance, 0};

// Every field of both forms, for the list of known fields.
std::vector<std::string_view> FormFields() {
  std::vector<std::string_view> known{"calculation"};
  for (const flt::FilterField& field : flt::kDampingForm) known.push_back(field.symbol);
  for (const flt::FilterField& field : flt::kFilterForm) known.push_back(field.symbol);
  known.push_back(kR0);
  return known;
}

// Both forms and R0, read as the dialogue asks them; a grid beyond the
// response table's bound is refused.
flt::FilterInputs ReadInputs(const Fields& f, OutJson* echo) {
  flt::FilterInputs in;
  ReadForm(f, flt::kDampingForm, in, echo);
  ReadForm(f, flt::kFilterForm, in, echo);
  const long long points = flt::TablePointCount(in.Fstart, in.Fend, in.Fstep);
  if (points > flt::kMaxTablePoints)
    Fail(f, "the response table from Fstart to Fend in steps of Fstep would have " + std::to_string(points) +
                " points; allowed: at most " + std::to_string(flt::kMaxTablePoints) +
                " (give a larger Fstep or a narrower Fstart .. Fend)");
  if (Find(f, kR0) != nullptr) in.R0 = ReadReal(f, kR0, kR0Unit, kR0Range);
  return in;
}

// The results of a designed filter: its quantities, the passes of its design
// among them, and its response table.
OutJson Results(const flt::FilterResult& r) {
  OutJson results = OutJson::object();
  AddResults(results, flt::DesignResults(), r);
  results["passes"] = r.design.passes;
  AddResults(results, flt::CircuitResults(), r);
  OutJson loss = OutJson::object();
  AddResults(loss, flt::InductorLossResults(), r);
  results["loss"] = std::move(loss);
  OutJson table = OutJson::array();
  for (const flt::ResponsePoint& p : r.response.table)
    table.push_back(OutJson{{"f", NumberValue(p.frequency)}, {"Se", NumberValue(p.selectivity)}});
  results["response_units"] = OutJson{{"f", "Hz"}, {"Se", "dB"}};
  results["response"] = std::move(table);
  return results;
}

}  // namespace

Outcome RunFilter(const Fields& f, const Needs& needs) {
  CheckKnownFields(f, FormFields());
  OutJson inputs = OutJson::object();
  const flt::FilterInputs in = ReadInputs(f, needs.json ? &inputs : nullptr);

  flt::FilterResult r = flt::Calculate(in);
  if (!r.Designed()) Fail(f, "cannot be calculated: " + MessageText(flt::DesignFaultLines(r.design)));

  Outcome out;
  if (needs.report) out.report = flt::BuildFilterFileReport(in, r);
  if (needs.netlist) out.netlist = flt::BuildSpiceNetlist(r);
  if (needs.json) {
    inputs["R0"] = Quantity(r.circuit.R0, "Ω");
    out.json["inputs"] = std::move(inputs);
    out.json["results"] = Results(r);
  }
  out.response = std::move(r.response.table);
  return out;
}

}  // namespace batch
