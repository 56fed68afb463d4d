// Batch mode: the preselector filter -- read and checked against the form's ranges,
// then run through the same model and report as the dialogue.

#include "batch/calculation_support.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "batch/transistors.h"
#include "calc/filter/damping.h"
#include "calc/filter/filter_entry.h"
#include "calc/filter/report.h"
#include "catalogue/transistor.h"
#include "core/cp866.h"

namespace batch {

using catalogue::BipolarTransistor;
using catalogue::FieldEffectTransistor;
using core::StoreReal48;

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

}  // namespace batch
