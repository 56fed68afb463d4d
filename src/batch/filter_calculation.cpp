// Batch mode: the preselector filter -- read and checked against the form's ranges,
// then run through the same calculation and report as the dialogue.

#include "batch/filter_calculation.h"

#include "batch/calculation_support.h"

#include <cstdint>
#include <optional>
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
#include "calc/filter/parts.h"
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

// Every field of the calculation, for the list of known fields.
std::vector<std::string_view> FormFields() {
  std::vector<std::string_view> known{"calculation"};
  for (std::string_view field : FilterFormFields()) known.push_back(field);
  known.push_back(kRoundR0);
  known.push_back(kTolerance);
  return known;
}

// What the parts one can buy are asked with: R0 rounded too, and a
// production run of parts within their tolerances.
struct PartsRequest {
  bool round_R0 = false;
  std::optional<flt::Tolerance> tolerance;
};

PartsRequest ReadPartsRequest(const Fields& f) {
  PartsRequest request;
  if (const Json* round = Find(f, kRoundR0)) {
    if (!round->is_boolean()) Fail(f, std::string(kRoundR0) + " must be true or false, not " + Quoted(round->dump()));
    request.round_R0 = round->get<bool>();
  }
  if (const Json* tolerance = Find(f, kTolerance)) {
    const Fields t = ObjectFields(*tolerance, f.where + ", " + std::string(kTolerance));
    CheckKnownFields(t, {"C", "L", "runs", "seed"});
    flt::Tolerance run;
    run.C_percent = ReadReal(t, "C", "%", kTolerancePercentRange);
    run.L_percent = ReadReal(t, "L", "%", kTolerancePercentRange);
    run.runs = ReadInteger(t, "runs", kToleranceRunsRange);
    run.seed = static_cast<std::uint64_t>(ReadInteger(t, "seed", kToleranceSeedRange));
    request.tolerance = run;
  }
  return request;
}

// The rounded parts of each series and what the rounded filter does.
OutJson Parts(const flt::FilterInputs& in, const flt::FilterResult& r, bool round_R0) {
  OutJson parts = OutJson::object();
  for (flt::Series s : flt::kSeries) {
    const flt::RoundedDesign d = flt::RoundDesign(in, r, s, round_R0);
    OutJson one = OutJson::object();
    one["R0"] = Quantity(d.circuit.R0, "Ω");
    one["L2"] = Quantity(d.circuit.L2, "H");
    one["C1"] = Quantity(d.circuit.C1, "F");
    one["C2"] = Quantity(d.circuit.C2, "F");
    one["A0"] = Quantity(d.losses.A0, "dB");
    one["S_edge"] = Quantity(d.losses.S_edge, "dB");
    one["S_spurious"] = Quantity(d.losses.S_spurious, "dB");
    one["meets_Se"] = d.meets_Se;
    one["meets_Se07"] = d.meets_Se07;
    parts[flt::SeriesName(s)] = std::move(one);
  }
  return parts;
}

OutJson ToleranceResults(const flt::Tolerance& t, const flt::ToleranceFigures& f) {
  OutJson out = OutJson::object();
  out["C"] = Quantity(t.C_percent, "%");
  out["L"] = Quantity(t.L_percent, "%");
  out["runs"] = f.runs;
  out["seed"] = t.seed;
  out["yield_Se"] = Quantity(f.yield_Se, "");
  out["yield_Se07"] = Quantity(f.yield_Se07, "");
  out["yield"] = Quantity(f.yield, "");
  out["A0_min"] = Quantity(f.A0_min, "dB");
  out["A0_max"] = Quantity(f.A0_max, "dB");
  out["A0_mean"] = Quantity(f.A0_mean, "dB");
  out["A0_sd"] = Quantity(f.A0_sd, "dB");
  return out;
}

}  // namespace

std::vector<std::string_view> FilterFormFields() {
  std::vector<std::string_view> known;
  for (const flt::FilterField& field : flt::kDampingForm) known.push_back(field.symbol);
  for (const flt::FilterField& field : flt::kFilterForm) known.push_back(field.symbol);
  known.push_back(kR0);
  return known;
}

// Both forms and R0, read as the dialogue asks them; a grid beyond the
// response table's bound is refused.
flt::FilterInputs ReadFilterInputs(const Fields& f, OutJson* echo) {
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

namespace {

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
  const flt::FilterInputs in = ReadFilterInputs(f, needs.json ? &inputs : nullptr);
  const PartsRequest parts = ReadPartsRequest(f);

  flt::FilterResult r = flt::Calculate(in);
  if (!r.Designed())
    Fail(f, "cannot be calculated: " + MessageText(flt::DesignFaultLines(r.design, core::ChosenLanguage())));

  Outcome out;
  if (needs.report) out.report = flt::BuildFilterFileReport(in, r, core::ChosenLanguage());
  if (needs.netlist) out.netlist = flt::BuildSpiceNetlist(r);
  if (needs.json) {
    inputs["R0"] = Quantity(r.circuit.R0, "Ω");
    out.json["inputs"] = std::move(inputs);
    OutJson results = Results(r);
    results["parts"] = Parts(in, r, parts.round_R0);
    if (parts.tolerance)
      results["tolerance"] = ToleranceResults(*parts.tolerance, flt::RunTolerance(in, r, *parts.tolerance));
    out.json["results"] = std::move(results);
    out.json["warnings"] = r.warnings;
  }
  out.response = std::move(r.response.table);
  return out;
}

}  // namespace batch
