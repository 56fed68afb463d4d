/*
 * Builds the UTF-8 text that tells which fields a batch document takes, one section for each
 * calculation and then one for each form of transistor object. FieldsListing creates a single
 * Listing and passes it by reference through the section functions, which append to it in turn, so
 * the order of the calls is the order of the text. Most ranges, units and defaults are taken from
 * the form tables and range constants, so a change there shows here by itself; the remaining rows
 * are worded by hand and have to be kept in step.
 */
#include "batch/fields_listing.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "batch/budget_calculation.h"
#include "batch/calculations.h"
#include "batch/document.h"
#include "batch/filter_calculation.h"
#include "batch/transistors.h"
#include "calc/allowable_noise/allowable_noise_form.h"
#include "calc/filter/filter_circuit.h"
#include "calc/filter/filter_form.h"
#include "calc/real_noise/real_noise_form.h"
#include "calc/yparams/yparams_form.h"
#include "catalogue/catalogue_file.h"
#include "catalogue/transistor_fields.h"
#include "core/cp866.h"
#include "core/messages.h"

namespace batch {

namespace {

// Where what a field takes stands after its indent, and where its label stands.
constexpr std::size_t kSymbolWidth = 12;
// Counted from the start of the line whatever the indent, so labels of rows indented by 2 and by 4
// line up; kSymbolWidth is added to the indent instead.
constexpr std::size_t kLabelColumn = 58;

// The label of a form field as the dialogue writes it, without the dots that
// lead to the field, in the run's language.
std::string LabelText(std::string_view cp866) {
  // The language is chosen while the text is still CP866; only the result is turned into UTF-8,
  // which Pad needs to count characters.
  std::string label = core::Cp866ToUtf8(core::InLanguage(cp866, core::ChosenLanguage()));
  // A label such as "Gain . . ." is cut after the "n": end is 3, so 4 bytes stay. A label of
  // nothing but dots and blanks gives npos and becomes empty, and Row then leaves its column out.
  const auto end = label.find_last_not_of(". ");
  label.resize(end == std::string::npos ? 0 : end + 1);
  return label;
}

std::string WithUnit(const std::string& number, std::string_view unit) {
  return unit.empty() ? number : number + " " + std::string(unit);
}

// What a number field takes and offers.
std::string RealText(const core::FieldRange& range, std::string_view unit) {
  // The default goes through StoreReal48 first because NumberText finds the shortest text for a
  // stored real; the listing thus shows the value a calculation would really start from.
  return RangeText(range, unit) + ", default " + WithUnit(NumberText(core::StoreReal48(range.default_value)), unit);
}

// What a whole-number field takes and offers.
std::string WholeText(const core::IntegerRange& range) {
  return "whole number " + std::to_string(range.min) + " to " + std::to_string(range.max) + ", default " +
         std::to_string(range.default_value);
}

// For kKinds the result reads: one of bipolar, field-effect (required), with each name quoted. The
// ending is fixed, so this suits only fields without a default.
std::string Choices(std::span<const std::string_view> names) {
  std::string text = "one of";
  for (std::size_t i = 0; i < names.size(); ++i) text += (i > 0 ? ", " : " ") + Quoted(names[i]);
  return text + " (required)";
}

// Collects the listing as one growing string. Text is only ever appended, so a section must be
// complete before the next Heading.
class Listing {
 public:
  void Heading(const std::string& text) {
    // A blank line parts the sections, but none stands before the first.
    if (!text_.empty()) text_ += "\n";
    text_ += text + "\n";
  }
  void Note(const std::string& text) { text_ += "  " + text + "\n"; }
  // One field: its symbol, what it takes, and the form's label.
  void Row(std::string_view symbol, const std::string& what, const std::string& label = {}, int indent = 2) {
    // An empty symbol makes a continuation row: with indent 2 its text still starts at column 14,
    // under the text of the row above.
    std::string line(static_cast<std::size_t>(indent), ' ');
    line += symbol;
    Pad(line, static_cast<std::size_t>(indent) + kSymbolWidth);
    line += what;
    if (!label.empty()) {
      Pad(line, kLabelColumn);
      line += label;
    }
    text_ += line + "\n";
  }
  template <typename Record>
  void Field(const core::FormField<Record>& field, int indent = 2) {
    using Kind = typename core::FormField<Record>::Kind;
    switch (field.kind()) {
      case Kind::kReal: Row(field.symbol, RealText(field.range, field.unit), LabelText(field.label), indent); break;
      case Kind::kInteger: Row(field.symbol, WholeText(field.integer_range), LabelText(field.label), indent); break;
      case Kind::kText:
        Row(field.symbol,
            "text, default " + Quoted(core::Cp866ToUtf8(core::InLanguage(field.text_default, core::ChosenLanguage()))),
            LabelText(field.label), indent);
        break;
    }
  }
  const std::string& text() const { return text_; }

 private:
  // Blanks up to column (0-based, counted in characters), at least one.
  static void Pad(std::string& utf8, std::size_t column) {
    // Counts every byte except UTF-8 continuation bytes (10xxxxxx). "Ω" is CE A9: CE counts, A9
    // does not, so it takes one column; counting bytes would shift labels left after units or
    // Cyrillic text.
    const auto shown = static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
    // The comparison comes before the subtraction because both are unsigned and would wrap round.
    // A text already at or past the column gets one blank, so its label moves right instead of
    // running into it.
    utf8.append(shown < column ? column - shown : 1, ' ');
  }
  std::string text_;
};

// The order matters: RealNoise takes entry 0 as the bipolar form, and FieldsListing pairs entries
// 0 and 1 with the bipolar and field-effect tables.
constexpr std::array<std::string_view, 2> kKinds = {"bipolar", "field-effect"};

std::string TransistorText() {
  return "a catalogue name (" + std::string(catalogue::kBipolarCatalogue) + ", " +
         std::string(catalogue::kFieldEffectCatalogue) + ") or an object (required)";
}

// The frequency row comes from the bipolar form and stands for both kinds.
void YParameters(Listing& l) {
  const auto& F = calc::kBipolarYForm.frequency;
  l.Heading(std::string(kYParameters));
  l.Row("calculation", Quoted(kYParameters));
  l.Row("kind", Choices(kKinds));
  l.Field(F);
  l.Row("", "or a sweep {\"from\", \"to\", \"step\"} in " + std::string(F.unit) + ": a Touchstone file");
  l.Row("transistor", TransistorText());
  l.Row("", "or an object {\"touchstone\": FILE}: the transistor's Touchstone file");
}

void AllowableNoise(Listing& l) {
  using calc::ReceiverCase;
  l.Heading(std::string(kAllowableNoise));
  l.Row("calculation", Quoted(kAllowableNoise));
  l.Row("antenna", Choices(calc::kAntennaNames));
  l.Row("modulation", Choices(calc::kModulationNames));
  for (std::size_t a = 0; a < calc::kAntennaNames.size(); ++a)
    for (std::size_t m = 0; m < calc::kModulationNames.size(); ++m) {
      // The name arrays count from 0 and the enumerations are entered from 1, so the names must
      // stay in the order of the enumerators.
      const ReceiverCase c =
          calc::ReceiverCaseOf(static_cast<calc::AntennaKind>(a + 1), static_cast<calc::ModulationKind>(m + 1));
      l.Note("antenna " + Quoted(calc::kAntennaNames[a]) + ", modulation " + Quoted(calc::kModulationNames[m]) + ":");
      // Each field is taken by value, so narrowing its range below changes this copy and not the
      // form.
      for (calc::AllowableNoiseField field : calc::AllowableNoiseForm(c)) {
        if (field.value == &calc::AllowableNoiseInputs::f) {
          // Also the working frequency of the antenna's transistor: the
          // Y-parameter form's range as well.
          field.range.min = std::max(field.range.min, calc::kWorkingFrequencyRange.min);
          field.range.max = std::min(field.range.max, calc::kWorkingFrequencyRange.max);
        }
        l.Field(field, 4);
      }
      // Only the magnetic cases go on to list a transistor and its kind.
      if (!calc::IsMagnetic(c)) continue;
      if (c == ReceiverCase::FmMagnetic) {
        const auto& F = calc::kBipolarYForm.frequency;
        l.Row("f", RealText(F.range, F.unit), LabelText(F.label), 4);
      }
      l.Row("kind", Choices(kKinds), "", 4);
      l.Row("transistor", TransistorText(), "", 4);
    }
}

void RealNoise(Listing& l) {
  l.Heading(std::string(kRealNoise));
  l.Row("calculation", Quoted(kRealNoise));
  l.Row("kind", Choices(kKinds));
  for (const std::string_view kind : kKinds) {
    l.Note("kind " + Quoted(kind) + ":");
    // Both forms must have the same type, as the two arms of one conditional expression.
    const auto form = kind == kKinds[0] ? calc::BipolarRealNoiseForm() : calc::FieldEffectRealNoiseForm();
    for (const calc::RealNoiseField& field : form) l.Field(field, 4);
  }
  l.Row("transistor", TransistorText());
}

void Filter(Listing& l) {
  namespace flt = calc::filter;
  l.Heading(std::string(kFilter));
  l.Row("calculation", Quoted(kFilter));
  for (const flt::FilterField& field : flt::kDampingForm) l.Field(field);
  for (const flt::FilterField& field : flt::kFilterForm) l.Field(field);
  // RangeText gives only the range, so the 0 in the default's place is not shown; the real default
  // depends on other inputs and is written as a formula.
  l.Row("R0", RangeText({flt::kMinTerminatingResistance, flt::kMaxTerminatingResistance, 0}, "Ω") + ", default TC2/Ck",
        "terminating resistance of the circuit");
  l.Row(kRoundR0, "true or false, default false", "R0 rounded to each series with the other parts");
  l.Row(kTolerance, "object, left out: no production run", "a production run of parts within tolerances");
  l.Note(std::string(kTolerance) + " (an object):");
  l.Row("C", RealText(kTolerancePercentRange, "%"), "the capacitors' tolerance", 4);
  l.Row("L", RealText(kTolerancePercentRange, "%"), "the inductors' tolerance", 4);
  l.Row("runs", WholeText(kToleranceRunsRange), "filters built", 4);
  l.Row("seed", WholeText(kToleranceSeedRange), "the seed of the run's random numbers", 4);
}

// The nested objects are described by naming the other calculations, whose sections already list
// their fields.
void NoiseBudget(Listing& l) {
  l.Heading(std::string(kNoiseBudget));
  l.Row("calculation", Quoted(kNoiseBudget));
  l.Row(kBudgetReceiver, "object: " + Quoted(kAllowableNoise) + "'s fields", "the receiver and its antenna");
  l.Row(kBudgetFilter, "object: " + Quoted(kFilter) + "'s, but round_R0, tolerance", "the preselector");
  l.Row(kBudgetStage, "object: " + Quoted(kRealNoise) + "'s fields", "the input stage");
  // Choices is not used here because it would end with "(required)", while this field has a
  // default.
  std::string figures = "one of";
  for (std::size_t i = 0; i < std::size(kBudgetFigures); ++i)
    figures += (i > 0 ? ", " : " ") + Quoted(kBudgetFigures[i]);
  l.Row(kBudgetFigure, figures + ", default \"K0\"", "the input stage's noise figure");
  l.Row(kRestNF, RealText(kRestNFRange, "dB"), "the rest of the receiver (left out: none)");
  l.Row(kRestGain, RealText(kRestGainRange, "dB"), "its gain (only with rest_NF)");
}

// The caller must pass the kind that belongs to the table; nothing here ties the two together.
template <typename Transistor, std::size_t N>
void TransistorObject(Listing& l, std::string_view kind, const std::array<core::FormField<Transistor>, N>& fields) {
  l.Heading("transistor object, " + std::string(kind) + " (catalogue units)");
  for (const auto& field : fields) l.Field(field);
}

void TouchstoneObject(Listing& l) {
  l.Heading("transistor object, Touchstone file (" + std::string(kYParameters) + ")");
  l.Row("touchstone", "text (required)", "the file, a path relative to the current folder");
  l.Row("Gs", RealText(kSourceConductance, "S"), "source conductance of the noise figure");
  l.Row("Bs", RealText(kSourceSusceptance, "S"), "source susceptance of the noise figure");
}

}  // namespace

// The opening paragraph says the transistor objects' fields are at the end, so those sections have
// to follow all the calculations.
std::string FieldsListing() {
  Listing l;
  l.Heading(
      "The fields of a batch document, by calculation.  A number is in the unit shown and must lie in its\n"
      "range; a field left out takes its default.  A transistor given as an object takes the fields at\n"
      "the end, each left out taking its default ({} is the new-transistor form's defaults).");
  YParameters(l);
  AllowableNoise(l);
  RealNoise(l);
  Filter(l);
  NoiseBudget(l);
  TransistorObject(l, kKinds[0], catalogue::kBipolarFields);
  TransistorObject(l, kKinds[1], catalogue::kFieldEffectFields);
  TouchstoneObject(l);
  return l.text();
}

}  // namespace batch
