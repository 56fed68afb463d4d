// Batch mode: the noise budget of a front end -- a receiver case, a filter
// design and an input stage, each read as its own calculation reads it, then
// cascaded (calc/budget) and set against the allowable noise figure.

#include "batch/budget_calculation.h"

#include "batch/calculation_support.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "batch/allowable_noise_calculation.h"
#include "batch/filter_calculation.h"
#include "batch/transistors.h"
#include "calc/allowable_noise/allowable_noise_form.h"
#include "calc/budget/budget_model.h"
#include "calc/filter/filter_report.h"
#include "calc/real_noise/real_noise_form.h"
#include "calc/yparams/yparams_form.h"
#include "core/cp866.h"
#include "core/messages.h"

namespace batch {

namespace {

namespace bgt = calc::budget;

constexpr std::string_view kReceiver = kBudgetReceiver, kFilterPart = kBudgetFilter, kStage = kBudgetStage,
                           kFigure = kBudgetFigure;

// A part of the budget: an object of its own, named in the messages.
Fields Part(const Fields& f, std::string_view name) {
  const Json* part = Find(f, name);
  static const Json kEmpty = Json::object();
  return ObjectFields(part != nullptr ? *part : kEmpty, f.where + ", " + std::string(name));
}

// The receiver case as the allowable-noise calculation reads it.
calc::AllowableNoiseInputs ReadReceiver(const Fields& f, Catalogues& catalogues, OutJson& echo) {
  const ReceiverChoice choice = ReadReceiverChoice(f);
  CheckKnownFields(f, ReceiverFields(choice.c));
  echo["antenna"] = choice.antenna;
  echo["modulation"] = choice.modulation;
  calc::AllowableNoiseInputs in = ReadCaseForm(f, choice.c, &echo);
  if (calc::IsMagnetic(choice.c)) {
    OutJson transistor;
    in.transistor = ReadLoadingTransistor(f, choice.c, catalogues, &echo, &transistor);
    echo["transistor"] = std::move(transistor);
  }
  return in;
}

// The input stage as the real-noise calculation reads it.
calc::RealNoiseInputs ReadStage(const Fields& f, Catalogues& catalogues, OutJson& echo) {
  const Json* kind_field = Find(f, "kind");
  const bool bipolar_stage = kind_field == nullptr || !kind_field->is_string() || *kind_field != "field-effect";
  const auto form = bipolar_stage ? calc::BipolarRealNoiseForm() : calc::FieldEffectRealNoiseForm();
  std::vector<std::string_view> known{"kind"};
  for (const calc::RealNoiseField& field : form) known.push_back(field.symbol);
  known.push_back("transistor");
  CheckKnownFields(f, known);
  calc::RealNoiseInputs in;
  in.kind = ReadKind(f);
  echo["kind"] = KindName(in.kind);
  for (const calc::RealNoiseField& field : form) ReadFormField(f, field, in, &echo);
  OutJson transistor;
  ReadTransistorOf(f, catalogues, in, &transistor);
  echo["transistor"] = std::move(transistor);
  return in;
}

std::string Hz(Real f) { return NumberText(f / 1e6L) + " MHz"; }

// Refuses stages designed for frequencies more than the tolerance apart.
void CheckFrequency(const Fields& f, const std::string& what, Real frequency, Real Fc) {
  if (std::abs(frequency - Fc) > bgt::kFrequencyTolerance * Fc)
    Fail(f, what + " = " + Hz(frequency) + " and the filter's Fc = " + Hz(Fc) +
                " are more than 1 % apart: the budget's stages must work at one frequency");
}

std::string Fixed(Real value, int decimals = 2) {
  char text[40];
  std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(value));
  return text;
}

// The report: each stage, the cascade, the allowable figure and the margin.
core::Lines Report(const bgt::BudgetResult& r) {
  const auto cp = [](std::string_view utf8) { return core::Utf8ToCp866(utf8); };
  core::Lines lines;
  lines.push_back("");
  lines.push_back(cp("           БЮДЖЕТ ШУМА ВХОДНОЙ ЧАСТИ ПРИЕМНИКА"));
  lines.push_back("");
  lines.push_back(cp("  Каскад                     Кш [дБ]    Кр [дБ]"));
  const char* const names[] = {"Фильтр ВЦ, УРЧ", "Входной каскад", "Остальной тракт"};
  for (std::size_t i = 0; i < r.stages.size(); ++i) {
    std::string name = cp(names[std::min<std::size_t>(i, 2)]);
    name.resize(24, ' ');
    std::string F = Fixed(bgt::Db(r.stages[i].F)), G = Fixed(bgt::Db(r.stages[i].G));
    F.insert(0, F.size() < 8 ? 8 - F.size() : 0, ' ');
    G.insert(0, G.size() < 11 ? 11 - G.size() : 0, ' ');
    lines.push_back("  " + name + F + G);
  }
  lines.push_back("");
  lines.push_back(cp("  Коэффициент шума тракта ........ " + Fixed(r.NF_cascade_dB) + " дБ"));
  lines.push_back(cp("  Допустимый коэффициент шума .... " + Fixed(r.Nadm_dB) + " дБ"));
  lines.push_back(cp("  Запас .......................... " + Fixed(r.margin_dB) + " дБ"));
  lines.push_back(cp(r.margin_dB >= 0 ? "  Допустимый коэффициент шума обеспечен."
                                      : "  Допустимый коэффициент шума НЕ обеспечен."));
  return core::LinesInLanguage(std::move(lines), core::ChosenLanguage());
}

OutJson StageJson(const bgt::Stage& s) {
  return OutJson{{"name", s.name}, {"NF", Quantity(bgt::Db(s.F), "dB")}, {"gain", Quantity(bgt::Db(s.G), "dB")}};
}

}  // namespace

Outcome RunBudget(const Fields& f, const Needs& needs) {
  CheckKnownFields(f, Known({kReceiver, kFilterPart, kStage, kFigure, kRestNF, kRestGain}));
  OutJson receiver_echo = OutJson::object(), filter_echo = OutJson::object(), stage_echo = OutJson::object();
  bgt::BudgetInputs in;
  const Fields receiver = Part(f, kReceiver), filter = Part(f, kFilterPart), stage = Part(f, kStage);
  in.receiver = ReadReceiver(receiver, *needs.catalogues, receiver_echo);
  CheckKnownFields(filter, FilterFormFields());
  in.filter = ReadFilterInputs(filter, &filter_echo);
  in.stage = ReadStage(stage, *needs.catalogues, stage_echo);
  // The stage's figure with the entered couplings unless another is chosen.
  const std::string figure =
      Find(f, kFigure) == nullptr
          ? "K0"
          : ReadChoice(f, kFigure, {kBudgetFigures[0], kBudgetFigures[1], kBudgetFigures[2], kBudgetFigures[3]});
  in.figure = static_cast<bgt::StageFigure>(figure[1] - '0');
  const bool rest = Find(f, kRestNF) != nullptr;
  if (rest) in.rest_NF_dB = ReadReal(f, kRestNF, "dB", kRestNFRange);
  if (!rest && Find(f, kRestGain) != nullptr) Fail(f, "rest_gain is taken only with the rest's noise figure rest_NF");
  in.rest_gain_dB = ReadReal(f, kRestGain, "dB", kRestGainRange);

  // One frequency for every stage.
  CheckFrequency(stage, "the input stage's F", in.stage.F, in.filter.Fc);
  if (in.receiver.receiver_case == calc::ReceiverCase::AmMagnetic)
    CheckFrequency(receiver, "the receiver's f", in.receiver.f, in.filter.Fc);
  if (in.receiver.receiver_case == calc::ReceiverCase::FmMagnetic)
    CheckFrequency(receiver, "the receiver's f", in.receiver.transistor.F, in.filter.Fc);

  const bgt::BudgetResult r = bgt::Calculate(in);
  switch (r.fault) {
    case bgt::BudgetFault::kNone: break;
    case bgt::BudgetFault::kFilterNotDesigned:
      Fail(filter, "cannot be calculated: " +
                       MessageText(calc::filter::DesignFaultLines(r.filter.design, core::ChosenLanguage())));
    case bgt::BudgetFault::kStageImpossible:
      FailImpossible(stage, in.stage.TransistorName(),
                     r.stage.impossible.empty() ? r.stage_y.impossible : r.stage.impossible);
    case bgt::BudgetFault::kNoStageFigure:
      Fail(f, "K = " + figure +
                  ": the input stage has no such noise figure (a bipolar stage has K0, K1 and K3, a "
                  "field-effect one K0, K1 and K2; K0 needs a source, G_i above 0)");
    case bgt::BudgetFault::kNoStageGain:
      Fail(stage, "cannot be calculated: the transistor's g11 = " + NumberText(r.stage_y.y.g11) + " S or g22 = " +
                      NumberText(r.stage_y.y.g22) + " S is not above 0, so the stage has no available gain");
    case bgt::BudgetFault::kReceiverImpossible:
      if (!r.receiver.impossible.empty())
        FailImpossible(receiver, in.receiver.transistor.TransistorName(), r.receiver.impossible);
      Fail(receiver, "cannot be calculated: the allowable noise figure has no meaning for these inputs");
    case bgt::BudgetFault::kNoAllowableFigure:
      Fail(receiver, "cannot be calculated: no noise figure is allowable, the signal cannot reach D");
  }

  Outcome out;
  if (needs.report) out.report = Report(r);
  if (!needs.json) return out;
  OutJson inputs = OutJson::object();
  inputs["receiver"] = std::move(receiver_echo);
  inputs["filter"] = std::move(filter_echo);
  inputs["stage"] = std::move(stage_echo);
  inputs["K"] = figure;
  if (rest) {
    inputs["rest_NF"] = Quantity(*in.rest_NF_dB, "dB");
    inputs["rest_gain"] = Quantity(in.rest_gain_dB, "dB");
  }
  OutJson results = OutJson::object();
  OutJson stages = OutJson::array();
  for (const bgt::Stage& s : r.stages) stages.push_back(StageJson(s));
  results["stages"] = std::move(stages);
  results["F_cascade"] = Quantity(r.F_cascade, "");
  results["NF_cascade"] = Quantity(r.NF_cascade_dB, "dB");
  results["Nadm"] = Quantity(r.Nadm_dB, "dB");
  results["margin_dB"] = Quantity(r.margin_dB, "dB");
  results["verdict"] = bgt::Verdict(r);
  out.json["inputs"] = std::move(inputs);
  out.json["results"] = std::move(results);
  return out;
}

}  // namespace batch
