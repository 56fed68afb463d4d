// Batch mode: the Y-parameters of a transistor at one working frequency or over a sweep -- read and checked against the form's ranges,
// then run through the same model and report as the dialogue.

#include "batch/calculation_support.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "batch/result_json.h"
#include "batch/touchstone.h"
#include "batch/transistors.h"
#include "calc/yparams/yparams_form.h"
#include "calc/yparams/yparams_model.h"
#include "calc/yparams/yparams_report.h"
#include "calc/yparams/yparams_results.h"

namespace batch {

using core::StoreReal48;

namespace {

// The working frequencies in MHz: one, or a sweep from, to, step.
struct Frequencies {
  bool sweep = false;
  std::vector<Real> mhz;
};

// inputs (when given) receives the frequency or the sweep as given.
Frequencies ReadFrequencies(const Fields& f, OutJson* inputs) {
  // The form's one field; a sweep's ends take the same range.
  const auto& form = calc::kBipolarYForm.frequency;
  const core::FieldRange& range = form.range;
  Frequencies out;
  const Json* value = Find(f, form.symbol);
  if (!IsSweep(value)) {
    out.mhz.push_back(ReadReal(f, form));
    EchoInput(inputs, form, out.mhz.back());
    return out;
  }
  out.sweep = true;
  const Fields s = ObjectFields(*value, f.where + ", " + std::string(form.symbol));
  CheckKnownFields(s, {"from", "to", "step"});
  for (std::string_view name : {"from", "to", "step"})
    if (Find(s, name) == nullptr) Fail(s, "the field \"" + std::string(name) + "\" of the sweep is missing");
  const Real from = ReadReal(s, "from", form.unit, range), to = ReadReal(s, "to", form.unit, range);
  const Real step = ReadReal(s, "step", form.unit, {0, range.max, 0, true});
  if (to < from) Fail(s, "to = " + NumberText(to) + " MHz is below from = " + NumberText(from) + " MHz");
  // The grid is laid out from the numbers as written, in extended precision,
  // so that 1 + 3 * 0.3 is stored as 1.9 is.
  const Real from_given = *NumberOf(*Find(s, "from")), step_given = *NumberOf(*Find(s, "step"));
  const Real steps = std::floor((to - from) / step + 1e-9L);
  if (steps + 1 > kMaxSweepPoints)
    Fail(s, "the sweep would have " + NumberText(steps + 1) + " points; allowed: at most " +
                std::to_string(kMaxSweepPoints) + " (give a larger step)");
  for (long long i = 0; i <= static_cast<long long>(steps); ++i) {
    // The last point may overshoot "to" by the rounding of the sum alone.
    const Real mhz = std::min(StoreReal48(from_given + step_given * static_cast<Real>(i)), to);
    if (!out.mhz.empty() && !(mhz > out.mhz.back()))
      Fail(s, "step = " + NumberText(step) + " MHz is too small to tell the frequencies apart");
    out.mhz.push_back(mhz);
  }
  if (inputs == nullptr) return out;
  OutJson sweep = OutJson::object();
  sweep["from"] = Quantity(from, form.unit);
  sweep["to"] = Quantity(to, form.unit);
  sweep["step"] = Quantity(step, form.unit);
  (*inputs)[std::string(form.symbol)] = std::move(sweep);
  return out;
}

}  // namespace

Outcome RunYParameters(const Fields& f, const Needs& needs) {
  CheckKnownFields(f, Known({"kind", "F", "transistor"}));
  calc::YParametersInputs in;
  in.kind = ReadKind(f);
  Outcome out;
  OutJson inputs = OutJson::object();
  Frequencies frequencies = ReadFrequencies(f, needs.json ? &inputs : nullptr);
  OutJson transistor;
  ReadTransistorOf(f, *needs.catalogues, in, needs.json ? &transistor : nullptr);

  // The calculation at one frequency.  For a sweep the Touchstone lines and
  // the JSON rows are made one at a time while the output is written (the
  // calculation run again), never held whole.
  const auto at = [in](Real mhz) {
    calc::YParametersInputs point = in;
    point.F = calc::kBipolarYForm.frequency.Working(mhz);
    return calc::CalculateYParameters(point);
  };
  const auto results_at = [at](Real mhz) {
    OutJson r = OutJson::object();
    AddResults(r, calc::kYParametersResults, at(mhz));
    return r;
  };
  // Every frequency is run once here: a transistor the model cannot take is
  // refused before any output.
  for (Real mhz : frequencies.mhz) {
    const calc::YParametersResult r = at(mhz);
    if (!r.impossible.empty()) FailImpossible(f, r.inputs.TransistorName(), r.impossible);
    if (!frequencies.sweep && needs.report) out.report = std::move(calc::BuildYParametersReport(r).file);
  }
  out.kind = KindName(in.kind);
  if (needs.json) {
    out.json["kind"] = out.kind;
    out.json["inputs"] = std::move(inputs);
    out.json["transistor"] = std::move(transistor);
  }
  if (frequencies.sweep) {
    out.sweep = true;
    const auto mhz = std::make_shared<const std::vector<Real>>(std::move(frequencies.mhz));
    out.sweep_point = [at, mhz](std::size_t i) { return SweepPoint{(*mhz)[i], at((*mhz)[i]).y}; };
    if (needs.report) {
      out.report = TouchstoneHeader(out.kind);
      out.report_row_count = mhz->size();
      out.report_row = [point = out.sweep_point](std::size_t i) { return TouchstoneLine(point(i)); };
    }
    if (needs.json) {
      out.row_count = mhz->size();
      out.row = [results_at, mhz](std::size_t i) { return results_at((*mhz)[i]); };
    }
  } else if (needs.json) {
    out.json["results"] = results_at(frequencies.mhz[0]);
  }
  return out;
}

}  // namespace batch
