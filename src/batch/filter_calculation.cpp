// Batch mode: the preselector filter -- read and checked against the form's ranges,
// then run through the same model and report as the dialogue.

#include "batch/calculation_support.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "batch/transistors.h"  // Quantity
#include "calc/filter/filter_circuit.h"
#include "calc/filter/filter_model.h"
#include "calc/filter/filter_report.h"
#include "calc/filter/netlist.h"
#include "core/cp866.h"

namespace batch {

namespace {

namespace flt = calc::filter;

// The fields of a form in its order, each read, echoed and stored in working
// units as the dialogue stores it.
template <std::size_t N>
void ReadForm(const Fields& f, const std::array<flt::FormField, N>& form, flt::FilterState& st, OutJson* inputs) {
  for (const flt::FormField& field : form) {
    if (field.integer != nullptr) {
      st.*field.integer = ReadInteger(f, field.symbol, field.integer_range);
      if (inputs != nullptr) (*inputs)[std::string(field.symbol)] = st.*field.integer;
      continue;
    }
    const RealField read{field.symbol, field.unit, field.range};
    const Real v = ReadReal(f, read);
    EchoInput(inputs, read, v);
    st.*field.value = flt::ToWorkingUnits(field, v);
    if (!field.must_not_vanish_in.empty() && !(st.*field.value > 0))
      Fail(f, std::string(field.symbol) + " = " + NumberText(v) + " " + std::string(field.unit) +
                  " is too small to be held in " + std::string(field.must_not_vanish_in) +
                  "; allowed: " + RangeText(field.range, field.unit));
  }
}

// Every field of both forms, for the list of known fields.
std::vector<std::string_view> FormFields() {
  std::vector<std::string_view> known{"calculation"};
  for (const flt::FormField& field : flt::kDampingForm) known.push_back(field.symbol);
  for (const flt::FormField& field : flt::kFilterForm) known.push_back(field.symbol);
  known.push_back("R0");
  return known;
}

}  // namespace

Outcome RunFilter(const Fields& f, const Needs& needs) {
  CheckKnownFields(f, FormFields());
  OutJson inputs = OutJson::object();
  OutJson* const echo = needs.json ? &inputs : nullptr;

  // The tuned circuit and its equivalent damping.
  flt::FilterState st;
  ReadForm(f, flt::kDampingForm, st, echo);
  flt::SetEquivalentDamping(st);

  // The filter's requirements and the grid of its response table.
  ReadForm(f, flt::kFilterForm, st, echo);
  const long long points = flt::TablePointCount(st.Fstart, st.Fend, st.Fstep);
  if (points > flt::kMaxTablePoints)
    Fail(f, "the response table from Fstart to Fend in steps of Fstep would have " + std::to_string(points) +
                " points; allowed: at most " + std::to_string(flt::kMaxTablePoints) +
                " (give a larger Fstep or a narrower Fstart .. Fend)");
  flt::SetEstimatedPassBand(st);
  // The terminating resistance of the circuit: by default the one that makes
  // C2 the circuit capacitance Ck.
  const RealField R0_field{"R0", "Ω", {flt::kMinTerminatingResistance, flt::kMaxTerminatingResistance, 0}};
  const bool R0_given = Find(f, "R0") != nullptr;
  const Real R0_given_value = R0_given ? ReadReal(f, R0_field) : Real(0);

  flt::DesignFilter(st);
  if (st.fault != flt::DesignFault::kNone) Fail(f, "cannot be calculated: " + MessageText(flt::DesignFaultLines(st)));
  flt::FilterResponse response = flt::EvaluateFilter(st);
  const Real R0 = R0_given ? R0_given_value : flt::DefaultTerminatingResistance(st);
  const flt::FilterCircuit circuit = flt::DesignCircuit(st, R0);

  Outcome out;
  if (needs.report) out.report = flt::WriteFilterFileReport(st, response);
  if (needs.netlist) out.netlist = flt::WriteSpiceNetlist(st, circuit, response.table);
  out.response = std::move(response.table);
  if (!needs.json) return out;
  inputs["R0"] = Quantity(R0, "Ω");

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
  r["S_edge"] = Quantity(response.evaluated.S_edge, "dB");
  r["S_spurious"] = Quantity(response.evaluated.S_spurious, "dB");
  r["K_transfer"] = Quantity(flt::TransferCoefficient(st.A0), "");
  r["TL2"] = Quantity(st.TL2, "s");
  r["TC1"] = Quantity(st.TC1, "s");
  r["TC2"] = Quantity(st.TC2, "s");
  // The characteristic impedance is K at the signal frequency.
  r["K"] = Quantity(response.K, "kΩ");
  // The circuit: elements for R0, and the loss of an arm's inductor, a
  // parallel resistance 2πf·L/de (given at Fc), a quality of 1/de.
  r["R0"] = Quantity(circuit.R0, "Ω");
  r["L2"] = Quantity(circuit.L2, "H");
  r["C1"] = Quantity(circuit.C1, "F");
  r["C2"] = Quantity(circuit.C2, "F");
  r["loss"] = OutJson{{"Q", Quantity(1 / circuit.de, "")},
                      {"Rp_L2", Quantity(flt::LossResistance(circuit, circuit.L2, st.Fc), "Ω")}};
  OutJson table = OutJson::array();
  for (const flt::ResponsePoint& p : out.response)
    table.push_back(OutJson{{"f", NumberValue(p.frequency)}, {"Se", NumberValue(p.selectivity)}});
  r["response_units"] = OutJson{{"f", "Hz"}, {"Se", "dB"}};
  r["response"] = std::move(table);
  out.json["inputs"] = std::move(inputs);
  out.json["results"] = std::move(r);
  return out;
}

}  // namespace batch
