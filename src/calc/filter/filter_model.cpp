#include "calc/filter/filter_model.h"

#include <algorithm>
#include <cmath>

#include "core/number_format.h"

namespace calc::filter {

using core::StoreReal48;

namespace {

constexpr Real kTwoPi = 6.283185307179586L;

// A0 at the signal frequency for the state's links and cut-off frequencies;
// the evaluation at Fc leaves K at its value there.
Real InsertionLoss(FilterState& st) {
  Real a0 = st.N * LinkAttenuation(st, st.Fc);
  a0 += MismatchLoss(st, st.Fc);
  return StoreReal48(a0);
}

LossFigures Losses(FilterState& st) {
  LossFigures l;
  l.A0 = st.A0;
  l.S_edge = Selectivity(st, StoreReal48(st.Fc - st.Fp * 0.5L));
  l.S_spurious = Selectivity(st, StoreReal48(st.Fc + st.dFsp));
  return l;
}

}  // namespace

Real ToWorkingUnits(const FormField& field, Real entry_value) {
  return field.to_working == 1 ? entry_value : StoreReal48(entry_value * field.to_working);
}

long long TablePointCount(Real Fstart, Real Fend, Real Fstep) {
  if (!(Fstep > 0)) return 1;
  // Far beyond any table: kept finite so that adding the two cannot overflow.
  const Real steps = std::clamp<Real>((Fend - Fstart) / Fstep, -1e15L, 1e15L);
  return core::RoundHalfEven(steps) + 2;
}

Real EquivalentDamping(Real F, Real m, Real n, Real Gs, Real g11, Real Ck, Real d0) {
  const Real omega_c = F * kTwoPi * Ck;
  if (!(omega_c > 0)) return 0;  // the form takes only F > 0 and Ck > 0
  // Reactance of the circuit capacitance, and the conductance loading the
  // circuit: its own losses, the source through m, the transistor through n.
  const Real rho = 1 / omega_c;
  const Real Ge = (d0 / rho + m * m * Gs) + n * n * g11;
  return StoreReal48(Ge * rho);
}

void SetEquivalentDamping(FilterState& st) {
  st.de = EquivalentDamping(st.Fc, st.m, st.n, st.Gs, st.g11, st.Ck, st.d0);
}

void SetEstimatedPassBand(FilterState& st) { st.Fp = StoreReal48(st.Fc * st.de); }

Real TransferCoefficient(Real A0) { return std::exp(-A0 / 20 * std::log(10.0L)); }

FilterResponse EvaluateFilter(FilterState& st) {
  FilterResponse r;
  r.designed = Losses(st);
  st.A0 = InsertionLoss(st);
  r.K = st.K;
  r.evaluated = Losses(st);

  const long long points = std::min(TablePointCount(st.Fstart, st.Fend, st.Fstep), kMaxTablePoints);
  for (long long i = 0; i < points; ++i) {
    const Real f = StoreReal48(st.Fstart + st.Fstep * static_cast<Real>(i));
    r.table.push_back({f, Selectivity(st, f)});
  }

  const Real delta = StoreReal48((st.Fend - st.Fstart) / kChartRows);
  const Real S1 = Selectivity(st, st.Fend);
  const Real S0 = Selectivity(st, st.Fstart);
  r.chart_full_scale = S0 >= S1 ? S0 : S1;
  for (int k = 0; k < kChartRows; ++k) {
    const Real f = StoreReal48(st.Fstart + delta * k);
    r.chart.push_back({f, Selectivity(st, f)});
  }
  // The working quantities end at Fc, where the report takes K from.
  st.A0 = InsertionLoss(st);
  return r;
}

}  // namespace calc::filter
