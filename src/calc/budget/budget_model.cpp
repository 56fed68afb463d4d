#include "calc/budget/budget_model.h"

#include <cmath>
#include <cstdio>

namespace calc::budget {

namespace {

std::string Decibels(Real db) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f dB", static_cast<double>(db));
  return text;
}

// The chosen figure of the stage, when it has one.
std::optional<Real> StageNoiseFigure(const RealNoiseResult& r, StageFigure figure) {
  if (r.inputs.Bipolar()) {
    const BipolarNoiseResults& b = r.bipolar;
    switch (figure) {
      case StageFigure::kK0:
        if (b.K0_status != BipolarNoiseResults::K0Status::kComputed) return std::nullopt;
        return b.K0;
      case StageFigure::kK1: return b.K1;
      case StageFigure::kK2: return std::nullopt;  // optimal matching is not ensured
      case StageFigure::kK3: return b.K3;
    }
    return std::nullopt;
  }
  const FieldEffectNoiseResults& fe = r.field_effect;
  switch (figure) {
    case StageFigure::kK0: return fe.K0;
    case StageFigure::kK1: return fe.K1;
    case StageFigure::kK2: return fe.K2;
    case StageFigure::kK3: return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

// By the natural logarithm and exponential, which are as exact on every
// platform (the library's log10 and pow need not be).
Real Db(Real ratio) { return 10 * std::log(ratio) / std::log(Real(10)); }
Real FromDb(Real db) { return std::exp(db / 10 * std::log(Real(10))); }

Real CascadeNoiseFigure(const std::vector<Stage>& stages) {
  Real F = 0, gain = 1;
  for (std::size_t i = 0; i < stages.size(); ++i) {
    F += i == 0 ? stages[i].F : (stages[i].F - 1) / gain;
    gain *= stages[i].G;
  }
  return F;
}

std::optional<Real> AvailableGain(const YParameters& y) {
  if (!(y.g11 > 0) || !(y.g22 > 0)) return std::nullopt;
  return (y.g21 * y.g21 + y.b21 * y.b21) / (4 * y.g11 * y.g22);
}

BudgetResult Calculate(const BudgetInputs& in) {
  BudgetResult r;
  auto refused = [&](BudgetFault fault) {
    r.fault = fault;
    return r;
  };
  r.filter = filter::Calculate(in.filter);
  if (!r.filter.Designed()) return refused(BudgetFault::kFilterNotDesigned);
  r.stage = CalculateRealNoise(in.stage);
  if (!r.stage.impossible.empty()) return refused(BudgetFault::kStageImpossible);
  const std::optional<Real> stage_F = StageNoiseFigure(r.stage, in.figure);
  if (!stage_F || !(*stage_F >= 1)) return refused(BudgetFault::kNoStageFigure);
  YParametersInputs y;
  y.kind = in.stage.kind;
  y.F = in.stage.F;
  y.bipolar = in.stage.bipolar;
  y.field_effect = in.stage.field_effect;
  r.stage_y = CalculateYParameters(y);
  if (!r.stage_y.impossible.empty()) return refused(BudgetFault::kStageImpossible);
  const std::optional<Real> stage_G = AvailableGain(r.stage_y.y);
  if (!stage_G) return refused(BudgetFault::kNoStageGain);
  r.receiver = CalculateAllowableNoise(in.receiver);
  if (!r.receiver.impossible.empty() || !r.receiver.figure.computed) return refused(BudgetFault::kReceiverImpossible);
  const std::optional<Real> nadm = NadmDb(r.receiver.figure.Nadm);
  if (!nadm) return refused(BudgetFault::kNoAllowableFigure);

  // A passive filter at the reference temperature: its noise figure is its
  // loss, its gain the inverse.
  const Real loss = FromDb(r.filter.response.evaluated.A0);
  r.stages.push_back({"filter", loss, 1 / loss});
  r.stages.push_back({"input stage", *stage_F, *stage_G});
  if (in.rest_NF_dB) r.stages.push_back({"rest of the receiver", FromDb(*in.rest_NF_dB), FromDb(in.rest_gain_dB)});
  r.F_cascade = CascadeNoiseFigure(r.stages);
  r.NF_cascade_dB = Db(r.F_cascade);
  r.Nadm_dB = *nadm;
  r.margin_dB = r.Nadm_dB - r.NF_cascade_dB;
  return r;
}

std::string Verdict(const BudgetResult& r) {
  if (r.margin_dB >= 0)
    return "the front end meets its allowable noise figure: " + Decibels(r.NF_cascade_dB) + " against " +
           Decibels(r.Nadm_dB) + ", a margin of " + Decibels(r.margin_dB);
  return "the front end cannot meet its allowable noise figure: its noise figure of " + Decibels(r.NF_cascade_dB) +
         " exceeds the allowable " + Decibels(r.Nadm_dB) + " by " + Decibels(-r.margin_dB) +
         (r.stages.size() > 0 && Db(r.stages[0].F) > r.Nadm_dB ? " (the filter's loss alone is more than that)" : "");
}

}  // namespace calc::budget
