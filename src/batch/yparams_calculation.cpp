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
#include "calc/yparams/source_noise.h"
#include "calc/yparams/stability.h"
#include "calc/yparams/stability_results.h"
#include "calc/yparams/yparams_form.h"
#include "calc/yparams/yparams_model.h"
#include "calc/yparams/yparams_report.h"
#include "calc/yparams/yparams_results.h"
#include "core/cp866.h"
#include "core/touchstone_file.h"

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

// The Y-parameters of a transistor given by its Touchstone file at the
// working frequency of point (Hz): S interpolated, then converted for the
// file's reference resistance.  impossible says so outside the file's range.
calc::YParametersResult FromTouchstone(const TouchstoneTransistor& t, const calc::YParametersInputs& point) {
  calc::YParametersResult r;
  r.inputs = point;
  const std::optional<core::TwoPort> s = core::InterpolateS(*t.network, point.F);
  if (!s) {
    r.impossible = core::Msg::kRefusalOutsideFile;
    return r;
  }
  const core::TwoPort y = core::SToY(*s, t.network->reference);
  const auto stored = [](long double v) { return StoreReal48(static_cast<Real>(v)); };
  r.y = {stored(y.p11.real()), stored(y.p11.imag()), stored(y.p21.real()), stored(y.p21.imag()),
         stored(y.p12.real()), stored(y.p12.imag()), stored(y.p22.real()), stored(y.p22.imag())};
  return r;
}

std::string MhzText(long double hz) { return NumberText(StoreReal48(static_cast<Real>(hz / 1e6L))) + " MHz"; }

// The noise figure at the source admittance, when the noise data cover hz.
std::optional<calc::SourceNoise> NoiseOf(const TouchstoneTransistor& t, Real hz) {
  const std::optional<core::NoiseParameters> p = core::InterpolateNoise(*t.network, hz);
  if (!p) return std::nullopt;
  return calc::NoiseAtSource(
      {static_cast<Real>(p->f_min), p->gamma_opt, static_cast<Real>(p->rn), t.network->reference, t.Gs, t.Bs});
}

OutJson StabilityJson(const calc::TwoPortStability& s) {
  OutJson out = OutJson::object();
  AddResults(out, calc::kStabilityResults, s);
  out["condition"] = std::string(s.condition);
  return out;
}

// The report of a single working frequency with a Touchstone transistor.
core::Lines TouchstoneReport(const TouchstoneTransistor& t, const calc::YParametersResult& r) {
  const calc::YParameters& y = r.y;
  const auto admittance = [](std::string_view name, Real g, Real b) {
    return "  " + std::string(name) + " = " + NumberText(g) + (b < 0 ? " - j" : " + j") + NumberText(b < 0 ? -b : b) +
           " S";
  };
  core::Lines out{"Y-parameters of the transistor of the Touchstone file " + EscapeControls(t.file) +
                      " at F = " + MhzText(r.inputs.F),
                  admittance("Y11", y.g11, y.b11), admittance("Y12", y.g12, y.b12), admittance("Y21", y.g21, y.b21),
                  admittance("Y22", y.g22, y.b22)};
  const calc::TwoPortStability s = calc::StabilityOf(y);
  const auto figure = [](const core::ResultValue& v) {
    return v.value ? NumberText(*v.value) : "none (" + std::string(v.status) + ")";
  };
  out.push_back("Stability (Delta and mu for 50 ohms): K = " + figure(calc::stability_results::K(s)) +
                ", |Delta| = " + NumberText(s.delta) + ", mu = " + figure(calc::stability_results::Mu(s)));
  out.push_back(s.unconditionally_stable ? "  unconditionally stable: K > 1, |Delta| < 1"
                                         : "  potentially unstable: not both K > 1 and |Delta| < 1");
  out.push_back(std::string(s.unconditionally_stable ? "  MAG = " : "  MSG = ") +
                figure(calc::stability_results::Gain(s)) + " dB, U = " + figure(calc::stability_results::U(s)) + " dB");
  if (const std::optional<calc::SourceNoise> n = NoiseOf(t, r.inputs.F))
    out.push_back("Noise figure at Ys = " + NumberText(n->Gs) + (n->Bs < 0 ? " - j" : " + j") +
                  NumberText(n->Bs < 0 ? -n->Bs : n->Bs) + " S: NF = " + NumberText(n->NF_dB) +
                  " dB (NFmin = " + NumberText(n->NFmin_dB) + " dB)");
  // The report is CP866: the file's name as far as it has a CP866 form.
  for (std::string& line : out) line = core::Utf8ToCp866(line);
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
  std::optional<TouchstoneTransistor> file;
  if (IsTouchstoneTransistor(f))
    file = ReadTouchstoneTransistor(f, needs.json ? &transistor : nullptr);
  else
    ReadTransistorOf(f, *needs.catalogues, in, needs.json ? &transistor : nullptr);

  // The calculation at one frequency.  For a sweep the Touchstone lines and
  // the JSON rows are made one at a time while the output is written (the
  // calculation run again), never held whole.
  const auto at = [in, file](Real mhz) {
    calc::YParametersInputs point = in;
    point.F = calc::kBipolarYForm.frequency.Working(mhz);
    return file ? FromTouchstone(*file, point) : calc::CalculateYParameters(point);
  };
  // A sweep's admittances alone, the transistor's quantities that do not
  // depend on the frequency worked out once.
  const auto model = std::make_shared<const calc::YParametersSweep>(in);
  const auto y_at = [at, file, model](Real mhz) {
    return file ? at(mhz).y : model->At(calc::kBipolarYForm.frequency.Working(mhz)).y;
  };
  const auto results_at = [at, file](Real mhz) {
    OutJson r = OutJson::object();
    const calc::YParametersResult y = at(mhz);
    if (file)
      AddResults(r, calc::yparams_results::kAdmittances, y);
    else
      AddResults(r, calc::kYParametersResults, y);
    r["stability"] = StabilityJson(calc::StabilityOf(y.y));
    if (file && !file->network->noise.empty()) {
      if (const std::optional<calc::SourceNoise> n = NoiseOf(*file, y.inputs.F)) {
        OutJson noise = OutJson::object();
        AddResults(noise, calc::kSourceNoiseResults, *n);
        r["noise"] = std::move(noise);
      } else {
        r["noise"] = OutJson{{"value", nullptr}, {"status", "outside the frequencies of the file's noise data"}};
      }
    }
    return r;
  };
  // Every frequency is run once here: a transistor the model cannot take, or
  // a frequency its file does not cover, is refused before any output.  A
  // sweep's Y are kept for its Touchstone lines (at most kMaxSweepPoints).
  std::vector<calc::YParameters> sweep_y;
  if (frequencies.sweep && needs.report) sweep_y.reserve(frequencies.mhz.size());
  for (Real mhz : frequencies.mhz) {
    if (frequencies.sweep && !file) {
      const calc::YParametersAt r = model->At(calc::kBipolarYForm.frequency.Working(mhz));
      if (!r.impossible.empty()) FailImpossible(f, in.TransistorName(), r.impossible);
      if (needs.report) sweep_y.push_back(r.y);
      continue;
    }
    const calc::YParametersResult r = at(mhz);
    if (frequencies.sweep && needs.report) sweep_y.push_back(r.y);
    if (file) {
      const core::TouchstoneNetwork& n = *file->network;
      const auto outside = [&](std::string_view what, long double from, long double to) {
        Fail(f, "F = " + NumberText(mhz) + " MHz is outside the Touchstone file " + batch::Quoted(file->file) +
                    std::string(what) + ", which cover" + (what.empty() ? "s " : " ") + MhzText(from) + " to " +
                    MhzText(to));
      };
      if (!r.impossible.empty()) outside("", n.hz.front(), n.hz.back());
      if (file->noise_asked && !core::InterpolateNoise(n, r.inputs.F))
        outside("'s noise data", n.noise.front().hz, n.noise.back().hz);
      if (!frequencies.sweep && needs.report) out.report = TouchstoneReport(*file, r);
      continue;
    }
    if (!r.impossible.empty()) FailImpossible(f, r.inputs.TransistorName(), r.impossible);
    if (!frequencies.sweep && needs.report)
      out.report = std::move(calc::BuildYParametersReport(r, core::ChosenLanguage()).file);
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
    if (needs.report) {
      const auto y = std::make_shared<const std::vector<calc::YParameters>>(std::move(sweep_y));
      out.sweep_point = [mhz, y](std::size_t i) { return SweepPoint{(*mhz)[i], (*y)[i]}; };
      out.report = TouchstoneHeader(out.kind);
      out.report_row_count = mhz->size();
      // Each line straight from the points kept, not through sweep_point.
      out.report_row = [mhz, y](std::size_t i, std::string& text) {
        AppendTouchstoneLine(text, SweepPoint{(*mhz)[i], (*y)[i]});
      };
    } else {
      out.sweep_point = [y_at, mhz](std::size_t i) { return SweepPoint{(*mhz)[i], y_at((*mhz)[i])}; };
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
