#include "batch/calculations.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "batch/transistors.h"
#include "calc/allowable_noise/allowable_noise.h"
#include "calc/filter/damping.h"
#include "calc/filter/filter_entry.h"
#include "calc/filter/report.h"
#include "calc/real_noise/real_noise.h"
#include "calc/yparams/run_yparameters.h"
#include "calc/yparams/yparams_model.h"
#include "calc/yparams/yparams_report.h"
#include "core/cp866.h"

namespace batch {

namespace {

using catalogue::BipolarTransistor;
using catalogue::FieldEffectTransistor;
using core::StoreReal48;

// A working frequency typed in MHz, in Hz as the forms store it.
Real MegahertzToHertz(Real mhz) { return StoreReal48(mhz * 1e6L); }

// Lines of the program's own messages (CP866) as one text.
std::string MessageText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    if (line.empty()) continue;
    if (!text.empty()) text += ' ';
    text += core::Cp866ToUtf8(line);
  }
  return text;
}

[[noreturn]] void FailImpossible(const Fields& f, std::string_view name, const std::string& figure) {
  Fail(f, "cannot be calculated: " + MessageText(calc::ImpossibleCalculationLines(name, figure)));
}

// The fields of a calculation: "calculation" first, then those of its form.
std::vector<std::string_view> Known(std::initializer_list<std::string_view> fields) {
  std::vector<std::string_view> known{"calculation"};
  known.insert(known.end(), fields);
  return known;
}

// An input as the document gives it: the stored value in its entry unit.
void EchoInput(OutJson& inputs, const RealField& field, Real value) {
  inputs[std::string(field.name)] = Quantity(value, field.unit);
}

// ---------------------------------------------------------------------------
// Y-parameters

// The working frequencies in MHz: one, or a sweep from, to, step.
struct Frequencies {
  bool sweep = false;
  std::vector<Real> mhz;
};

// A working frequency given as {from, to, step}: a sweep.
bool IsSweep(const Json* F) { return F != nullptr && F->is_object(); }

Frequencies ReadFrequencies(const Fields& f, OutJson& inputs) {
  const core::FieldRange range{calc::kWorkingFrequencyMinMHz, calc::kWorkingFrequencyMaxMHz,
                               calc::kDefaultWorkingFrequencyMHz};
  Frequencies out;
  const Json* value = Find(f, "F");
  if (!IsSweep(value)) {
    const RealField field{"F", "MHz", range};
    out.mhz.push_back(ReadReal(f, field));
    EchoInput(inputs, field, out.mhz.back());
    return out;
  }
  out.sweep = true;
  const Fields s = ObjectFields(*value, f.where + ", F");
  CheckKnownFields(s, {"from", "to", "step"});
  for (std::string_view name : {"from", "to", "step"})
    if (Find(s, name) == nullptr) Fail(s, "the field \"" + std::string(name) + "\" of the sweep is missing");
  const RealField from_field{"from", "MHz", range}, to_field{"to", "MHz", range};
  const RealField step_field{"step", "MHz", {0, calc::kWorkingFrequencyMaxMHz, 0, true}};
  const Real from = ReadReal(s, from_field), to = ReadReal(s, to_field), step = ReadReal(s, step_field);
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
  OutJson sweep = OutJson::object();
  sweep["from"] = Quantity(from, "MHz");
  sweep["to"] = Quantity(to, "MHz");
  sweep["step"] = Quantity(step, "MHz");
  inputs["F"] = sweep;
  return out;
}

OutJson YResults(Real F, const calc::YParameters& y) {
  OutJson r = OutJson::object();
  r["F"] = Quantity(F, "Hz");
  r["g11"] = Quantity(y.g11, "S");
  r["b11"] = Quantity(y.b11, "S");
  r["g21"] = Quantity(y.g21, "S");
  r["b21"] = Quantity(y.b21, "S");
  r["g12"] = Quantity(y.g12, "S");
  r["b12"] = Quantity(y.b12, "S");
  r["g22"] = Quantity(y.g22, "S");
  r["b22"] = Quantity(y.b22, "S");
  return r;
}

// A Touchstone 1.1 two-port file of Y parameters in siemens (reference
// resistance 1 ohm leaves them as they are): frequency in MHz, then
// Y11, Y21, Y12, Y22 as real and imaginary parts.
struct SweepPoint {
  Real mhz;
  calc::YParameters y;
};
shell::Lines TouchstoneLines(std::string_view kind, const std::vector<SweepPoint>& points) {
  shell::Lines lines = {
      "! Y-parameters of a " + std::string(kind) + " transistor, computed by TAVIK",
      "! Two-port, Y11 Y21 Y12 Y22 in siemens, real and imaginary parts",
      "# MHZ Y RI R 1",
  };
  for (const SweepPoint& p : points) {
    std::string line = NumberText(p.mhz);
    for (Real v : {p.y.g11, p.y.b11, p.y.g21, p.y.b21, p.y.g12, p.y.b12, p.y.g22, p.y.b22}) line += " " + NumberText(v);
    lines.push_back(line);
  }
  return lines;
}

Outcome RunYParameters(const Fields& f) {
  CheckKnownFields(f, Known({"kind", "F", "transistor"}));
  const TransistorKind kind = ReadKind(f);
  Outcome out;
  OutJson inputs = OutJson::object();
  const Frequencies frequencies = ReadFrequencies(f, inputs);
  OutJson transistor;
  BipolarTransistor bipolar;
  FieldEffectTransistor field_effect;
  if (kind == TransistorKind::kBipolar)
    bipolar = ReadBipolarTransistor(f, transistor);
  else
    field_effect = ReadFieldEffectTransistor(f, transistor);

  OutJson results = OutJson::array();
  std::vector<SweepPoint> points;
  for (Real mhz : frequencies.mhz) {
    const Real F = MegahertzToHertz(mhz);
    calc::YParameters y;
    OutJson r;
    if (kind == TransistorKind::kBipolar) {
      const calc::BipolarYModel m = calc::ComputeBipolarModel(bipolar, F);
      if (!m.impossible.empty()) FailImpossible(f, bipolar.name, m.impossible);
      y = m.y;
      r = YResults(F, y);
      r["alpha"] = Quantity(m.q.alpha, "");
      r["r_b"] = Quantity(m.q.r_b, "Ω");
      r["r_e"] = Quantity(m.q.r_e, "Ω");
      r["R_eq"] = Quantity(m.q.R_eq, "Ω");
      r["f_S"] = Quantity(m.q.f_S, "Hz");
      r["xi"] = Quantity(m.q.xi, "");
      r["nu"] = Quantity(m.q.nu, "");
      r["D"] = Quantity(m.q.D, "");
      if (!frequencies.sweep) out.report = calc::WriteBipolarYReport(y, F, bipolar).file;
    } else {
      const calc::FieldEffectYModel m = calc::ComputeFieldEffectModel(field_effect, F);
      if (!m.impossible.empty()) FailImpossible(f, field_effect.name, m.impossible);
      y = m.y;
      r = YResults(F, y);
      r["omega"] = Quantity(m.omega, "1/s");
      if (!frequencies.sweep) out.report = calc::WriteFieldEffectYReport(y, F, field_effect).file;
    }
    points.push_back({mhz, y});
    results.push_back(r);
  }
  if (frequencies.sweep) {
    out.sweep = true;
    out.report = TouchstoneLines(KindName(kind), points);
  }
  out.json["kind"] = KindName(kind);
  out.json["inputs"] = inputs;
  out.json["transistor"] = transistor;
  out.json["results"] = frequencies.sweep ? results : results[0];
  return out;
}

// ---------------------------------------------------------------------------
// Allowable noise figure

using calc::AllowableNoiseInput;

struct InputName {
  std::string_view symbol, entry_unit, si_unit;
};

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

// ---------------------------------------------------------------------------
// Real noise figure

Outcome RunRealNoise(const Fields& f) {
  const Json* kind_field = Find(f, "kind");
  const bool bipolar_stage = kind_field == nullptr || !kind_field->is_string() || *kind_field != "field-effect";
  CheckKnownFields(f, bipolar_stage ? Known({"kind", "M", "N", "G_i", "Go", "F", "I_k", "transistor"})
                                    : Known({"kind", "M", "N", "G_i", "Go", "F", "transistor"}));
  const TransistorKind kind = ReadKind(f);
  // The form's fields in its order: M, N, Gи, Go, F, and Iк for a bipolar stage.
  constexpr InputName kNames[] = {{"M", "", ""}, {"N", "", ""}, {"G_i", "S", "S"},
                                  {"Go", "S", "S"}, {"F", "MHz", "Hz"}, {"I_k", "mA", "mA"}};
  const auto form = kind == TransistorKind::kBipolar ? calc::BipolarRealNoiseForm() : calc::FieldEffectRealNoiseForm();
  std::vector<Real> values;
  OutJson inputs = OutJson::object();
  for (std::size_t i = 0; i < form.size(); ++i) {
    const RealField field{kNames[i].symbol, kNames[i].entry_unit,
                          {form[i].min, form[i].max, form[i].default_value}};
    values.push_back(ReadReal(f, field));
    EchoInput(inputs, field, values.back());
  }
  calc::RealNoiseInputs in;
  in.M = values[0];
  in.N = values[1];
  in.G_i = values[2];
  in.Go = values[3];
  in.F = MegahertzToHertz(values[4]);
  if (kind == TransistorKind::kBipolar) in.I_k = values[5];

  Outcome out;
  OutJson transistor;
  OutJson r = OutJson::object();
  r["F"] = Quantity(in.F, "Hz");
  if (kind == TransistorKind::kBipolar) {
    const BipolarTransistor t = ReadBipolarTransistor(f, transistor);
    const calc::BipolarNoiseResults n = calc::ComputeBipolarNoiseFigures(in, t);
    if (!n.impossible.empty()) FailImpossible(f, t.name, n.impossible);
    out.report = calc::WriteBipolarNoiseReport(in, t, n).file_version;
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
    r["alpha"] = Quantity(q.model.alpha, "");
    r["r_b"] = Quantity(q.model.r_b, "Ω");
    r["r_e"] = Quantity(q.model.r_e, "Ω");
    r["R_eq"] = Quantity(q.model.R_eq, "Ω");
    r["f_S"] = Quantity(q.model.f_S, "Hz");
    r["xi"] = Quantity(q.model.xi, "");
    r["nu"] = Quantity(q.model.nu, "");
    r["D"] = Quantity(q.model.D, "");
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
    const FieldEffectTransistor t = ReadFieldEffectTransistor(f, transistor);
    const calc::FieldEffectNoiseResults n = calc::ComputeFieldEffectNoiseFigures(in, t);
    if (!n.impossible.empty()) FailImpossible(f, t.name, n.impossible);
    out.report = calc::WriteFieldEffectNoiseReport(in, t, n).file_version;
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
  out.json["inputs"] = inputs;
  out.json["transistor"] = transistor;
  out.json["results"] = r;
  return out;
}

// ---------------------------------------------------------------------------
// Preselector filter

Outcome RunFilter(const Fields& f) {
  CheckKnownFields(f, Known({"F", "m", "n", "Gs", "g11", "Ck", "d0", "Fc", "dFsp", "Se", "Se07", "Nmax", "Fstart",
                             "Fend", "Fstep"}));
  namespace flt = calc::filter;
  const flt::DampingFormFields& damping = flt::kDampingForm;
  const flt::FilterFormFields& form = flt::kFilterForm;
  OutJson inputs = OutJson::object();
  auto read = [&](const RealField& field) {
    const Real v = ReadReal(f, field);
    EchoInput(inputs, field, v);
    return v;
  };

  // The tuned circuit and its equivalent damping.
  flt::FilterState st;
  st.Fc = StoreReal48(read({"F", "kHz", damping.F}) * 1000);
  st.m = read({"m", "", damping.m});
  st.n = read({"n", "", damping.n});
  st.Gs = read({"Gs", "S", damping.Gs});
  st.g11 = read({"g11", "S", damping.g11});
  const Real Ck_pF = read({"Ck", "pF", damping.Ck});
  st.Ck = StoreReal48(Ck_pF * 1e-12L);
  if (!(st.Ck > 0))
    Fail(f, "Ck = " + NumberText(Ck_pF) + " pF is too small to be held in farads; allowed: " +
                RangeText(damping.Ck, "pF"));
  st.d0 = read({"d0", "", damping.d0});
  st.de = flt::EquivalentDamping(st.Fc, st.m, st.n, st.Gs, st.g11, st.Ck, st.d0);

  // The filter's requirements and the grid of its response table.
  st.Fc = StoreReal48(read({"Fc", "kHz", form.Fc}) * 1000);
  st.dFsp = StoreReal48(read({"dFsp", "kHz", form.dFsp}) * 1000);
  st.Se = read({"Se", "dB", form.Se});
  st.Se07 = read({"Se07", "dB", form.Se07});
  st.Nmax = ReadInteger(f, "Nmax", form.Nmax);
  inputs["Nmax"] = st.Nmax;
  st.Fstart = StoreReal48(read({"Fstart", "kHz", form.Fstart}) * 1000);
  st.Fend = StoreReal48(read({"Fend", "kHz", form.Fend}) * 1000);
  st.Fstep = StoreReal48(read({"Fstep", "kHz", form.Fstep}) * 1000);
  const long long points = flt::TablePointCount(st.Fstart, st.Fend, st.Fstep);
  if (points > flt::kMaxTablePoints)
    Fail(f, "the response table from Fstart to Fend in steps of Fstep would have " + std::to_string(points) +
                " points; allowed: at most " + std::to_string(flt::kMaxTablePoints) +
                " (give a larger Fstep or a narrower Fstart .. Fend)");
  flt::SetEstimatedPassBand(st);

  flt::DesignFilter(st);
  if (st.fault != flt::DesignFault::kNone) Fail(f, "cannot be calculated: " + MessageText(flt::DesignFaultLines(st)));

  Outcome out;
  out.report = flt::BuildFilterReport(st).file;
  out.response = st.response;

  OutJson r = OutJson::object();
  r["de"] = Quantity(st.de, "");
  r["Fp"] = Quantity(st.Fp, "Hz");
  r["fL"] = Quantity(st.fL, "Hz");
  r["fH"] = Quantity(st.fH, "Hz");
  r["Fsp"] = Quantity(st.Fsp, "Hz");
  r["Fedge"] = Quantity(st.Fedge, "Hz");
  r["step"] = Quantity(st.step, "Hz");
  r["passes"] = st.passes;
  r["N"] = Quantity(st.N, "");
  r["A0"] = Quantity(st.A0, "dB");
  r["S_edge"] = Quantity(flt::Selectivity(st, st.Fedge), "dB");
  r["S_spurious"] = Quantity(flt::Selectivity(st, st.Fsp), "dB");
  r["K_transfer"] = Quantity(flt::TransferCoefficient(st.A0), "");
  r["TL2"] = Quantity(st.TL2, "s");
  r["TC1"] = Quantity(st.TC1, "s");
  r["TC2"] = Quantity(st.TC2, "s");
  // The characteristic impedance is K at the signal frequency.
  flt::LinkAttenuation(st, st.Fc);
  flt::MismatchLoss(st, st.Fc);
  r["K"] = Quantity(st.K, "kΩ");
  OutJson table = OutJson::array();
  for (const flt::ResponsePoint& p : out.response)
    table.push_back(OutJson{{"f", NumberValue(p.frequency)}, {"Se", NumberValue(p.selectivity)}});
  r["response_units"] = OutJson{{"f", "Hz"}, {"Se", "dB"}};
  r["response"] = table;
  out.json["inputs"] = inputs;
  out.json["results"] = r;
  return out;
}

}  // namespace

bool AsksForSweep(const Json& object) {
  if (!object.is_object()) return false;
  const auto F = object.find("F");
  return F != object.end() && IsSweep(&*F);
}

std::string CalculationOf(const Json& object, int number) {
  const Fields f = ObjectFields(object, "calculation " + std::to_string(number));
  return ReadChoice(f, "calculation",
                    {std::string_view(kYParameters), kAllowableNoise, kRealNoise, kFilter});
}

Outcome RunCalculation(const Json& object, int number) {
  const std::string calculation = CalculationOf(object, number);
  const Fields f = ObjectFields(object, "calculation " + std::to_string(number) + " (" + calculation + ")");
  Outcome out;
  if (calculation == kYParameters)
    out = RunYParameters(f);
  else if (calculation == kAllowableNoise)
    out = RunAllowableNoise(f);
  else if (calculation == kRealNoise)
    out = RunRealNoise(f);
  else
    out = RunFilter(f);
  out.calculation = calculation;
  OutJson json = OutJson::object();
  json["calculation"] = calculation;
  for (auto& [key, value] : out.json.items()) json[key] = value;
  out.json = json;
  return out;
}

}  // namespace batch
