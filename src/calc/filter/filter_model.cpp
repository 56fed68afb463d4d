#include "calc/filter/filter_model.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "calc/filter/parts.h"
#include "core/number_format.h"

namespace calc::filter {

using core::StoreReal48;

namespace {

constexpr Real kTwoPi = 6.283185307179586L;

// A0 at the signal frequency for the design's links and cut-off frequencies,
// from its link there.
Real InsertionLoss(const FilterDesign& d, const LinkFigures& signal) {
  Real a0 = d.N * LinkAttenuation(signal);
  a0 += MismatchLoss(signal).value_or(Real(0));
  return StoreReal48(a0);
}

// A link's attenuation and mismatch loss, which the selectivity adds.
struct LinkLosses {
  Real attenuation = 0;
  std::optional<Real> mismatch;
};
LinkLosses LossesOf(const LinkFigures& link) { return {LinkAttenuation(link), MismatchLoss(link)}; }

// The losses with d's A0, from its links' losses at the pass band's edge and
// on the spurious channel.
LossFigures Losses(const FilterDesign& d, const LinkLosses& edge, const LinkLosses& spurious) {
  LossFigures l;
  l.A0 = d.A0;
  l.S_edge = Selectivity(d, edge.attenuation, edge.mismatch);
  l.S_spurious = Selectivity(d, spurious.attenuation, spurious.mismatch);
  return l;
}

// The selectivity at f, taken from the response table where f is one of its
// frequencies: the chart's rows and the ends of its scale mostly are.  The
// table's frequencies ascend (one point where the step is not above 0), and
// a selectivity is a function of the frequency alone for one design.
Real SelectivityAt(const FilterDesign& d, Real f, const std::vector<ResponsePoint>& table) {
  const auto found = std::lower_bound(table.begin(), table.end(), f,
                                      [](const ResponsePoint& p, Real value) { return p.frequency < value; });
  if (found != table.end() && found->frequency == f) return found->selectivity;
  return Selectivity(d, f);
}

// The quantities of the result's parts.
using core::ResultValue;
template <Real FilterDesign::*member>
ResultValue Design(const FilterResult& r) {
  return ResultValue::Of(r.design.*member);
}
template <Real LossFigures::*member>
ResultValue Evaluated(const FilterResult& r) {
  return ResultValue::Of(r.response.evaluated.*member);
}
template <Real FilterCircuit::*member>
ResultValue Circuit(const FilterResult& r) {
  return ResultValue::Of(r.circuit.*member);
}
ResultValue Transfer(const FilterResult& r) { return ResultValue::Of(TransferCoefficient(r.response.evaluated.A0)); }
ResultValue CharacteristicImpedance(const FilterResult& r) { return ResultValue::Of(r.response.K); }
ResultValue Quality(const FilterResult& r) { return ResultValue::Of(1 / r.circuit.de); }
ResultValue ArmLoss(const FilterResult& r) {
  return ResultValue::Of(LossResistance(r.circuit, r.circuit.L2, r.design.Fc));
}

using D = FilterDesign;
using C = FilterCircuit;

constexpr FilterResultField kDesignResults[] = {
    {"de", "", nullptr, Design<&D::de>},       {"Fp", "Hz", nullptr, Design<&D::Fp>},
    {"fL", "Hz", nullptr, Design<&D::fL>},     {"fH", "Hz", nullptr, Design<&D::fH>},
    {"Fsp", "Hz", nullptr, Design<&D::Fsp>},   {"Fedge", "Hz", nullptr, Design<&D::Fedge>},
    {"step", "Hz", nullptr, Design<&D::step>},
};

constexpr FilterResultField kCircuitResults[] = {
    {"N", "", nullptr, Design<&D::N>},
    {"A0", "dB", nullptr, Evaluated<&LossFigures::A0>},
    {"S_edge", "dB", nullptr, Evaluated<&LossFigures::S_edge>},
    {"S_spurious", "dB", nullptr, Evaluated<&LossFigures::S_spurious>},
    {"K_transfer", "", nullptr, Transfer},
    {"TL2", "s", nullptr, Design<&D::TL2>},
    {"TC1", "s", nullptr, Design<&D::TC1>},
    {"TC2", "s", nullptr, Design<&D::TC2>},
    // The characteristic impedance at the signal frequency as K = |Z0| / R0,
    // a ratio whatever R0 is.
    {"K", "", nullptr, CharacteristicImpedance},
    // The elements for R0.
    {"R0", "Ω", nullptr, Circuit<&C::R0>},
    {"L2", "H", nullptr, Circuit<&C::L2>},
    {"C1", "F", nullptr, Circuit<&C::C1>},
    {"C2", "F", nullptr, Circuit<&C::C2>},
};

constexpr FilterResultField kInductorLossResults[] = {
    {"Q", "", nullptr, Quality},
    {"Rp_L2", "Ω", nullptr, ArmLoss},
};

}  // namespace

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

Real EquivalentDamping(const FilterInputs& in) {
  return EquivalentDamping(in.F, in.m, in.n, in.Gs, in.g11, in.Ck, in.d0);
}

Real TransferCoefficient(Real A0) { return std::exp(-A0 / 20 * std::log(10.0L)); }

FilterResponse EvaluateFilter(const FilterInputs& in, const FilterDesign& d) {
  FilterResponse r;
  const LinkFigures signal = Link(d, d.Fc);
  const LinkLosses edge = LossesOf(Link(d, d.Fedge)), spurious = LossesOf(Link(d, d.Fsp));
  r.designed = Losses(d, edge, spurious);
  FilterDesign evaluated = d;
  evaluated.A0 = InsertionLoss(d, signal);
  r.K = signal.K;
  r.evaluated = Losses(evaluated, edge, spurious);

  const long long points = std::min(TablePointCount(in.Fstart, in.Fend, in.Fstep), kMaxTablePoints);
  if (points > 0) r.table.reserve(static_cast<std::size_t>(points));
  r.chart.reserve(kChartRows);
  for (long long i = 0; i < points; ++i) {
    const Real f = StoreReal48(in.Fstart + in.Fstep * static_cast<Real>(i));
    r.table.push_back({f, Selectivity(evaluated, f)});
  }

  const Real delta = StoreReal48((in.Fend - in.Fstart) / kChartRows);
  const Real S1 = SelectivityAt(evaluated, in.Fend, r.table);
  const Real S0 = SelectivityAt(evaluated, in.Fstart, r.table);
  r.chart_full_scale = S0 >= S1 ? S0 : S1;
  for (int k = 0; k < kChartRows; ++k) {
    const Real f = StoreReal48(in.Fstart + delta * k);
    r.chart.push_back({f, SelectivityAt(evaluated, f, r.table)});
  }
  return r;
}

FilterResult Calculate(const FilterInputs& in) {
  FilterResult r;
  r.design = DesignFilter(in, EquivalentDamping(in));
  if (!r.Designed()) return r;
  r.response = EvaluateFilter(in, r.design);
  r.circuit = DesignCircuit(r.design, in.R0 ? *in.R0 : DefaultTerminatingResistance(r.design, in.Ck));
  r.warnings = DesignWarnings(in, r);
  return r;
}

std::span<const FilterResultField> DesignResults() { return kDesignResults; }
std::span<const FilterResultField> CircuitResults() { return kCircuitResults; }
std::span<const FilterResultField> InductorLossResults() { return kInductorLossResults; }

}  // namespace calc::filter
