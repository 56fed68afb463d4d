// The form tables that the dialogues and batch mode both loop over: a fault
// in one shows in both, so every table is checked for what a form needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "calc/allowable_noise/allowable_noise_form.h"
#include "calc/real_noise/real_noise_form.h"
#include "calc/yparams/yparams_form.h"
#include "catalogue/catalogue_file.h"
#include "catalogue/transistor_fields.h"
#include "core/number_read.h"
#include "core/real48.h"
#include "dialogue/choose_transistor.h"
#include "support/transistor_fixtures.h"

namespace {

using core::Real;

// Every field: a symbol, a label, a target, a default the field itself
// accepts (an empty entry takes it), a conversion that keeps the sign; no two
// fields share a symbol, a row or a target.
template <typename Inputs>
void ExpectSoundForm(std::span<const core::FormField<Inputs>> form, const std::string& what) {
  SCOPED_TRACE(what);
  ASSERT_FALSE(form.empty());
  std::set<std::string_view> symbols;
  std::set<int> rows;
  std::vector<Real Inputs::*> targets;  // member pointers have no order
  for (const auto& field : form) {
    SCOPED_TRACE(std::string(field.symbol));
    EXPECT_FALSE(field.symbol.empty());
    EXPECT_FALSE(field.label.empty());
    EXPECT_NE(field.value, nullptr);
    EXPECT_GT(field.to_working, 0);
    EXPECT_TRUE(core::InFieldRange(core::StoreReal48(field.range.default_value), field.range));
    EXPECT_TRUE(symbols.insert(field.symbol).second) << "symbol twice";
    EXPECT_TRUE(rows.insert(field.row).second) << "row twice";
    EXPECT_EQ(std::count(targets.begin(), targets.end(), field.value), 0) << "target twice";
    targets.push_back(field.value);
  }
}

TEST(FormTables, EveryFieldIsAskableAndItsDefaultAccepted) {
  for (int n = 1; n <= 6; ++n)
    ExpectSoundForm(calc::AllowableNoiseForm(static_cast<calc::ReceiverCase>(n)),
                    "allowable noise, case " + std::to_string(n));
  ExpectSoundForm(calc::BipolarRealNoiseForm(), "real noise, bipolar");
  ExpectSoundForm(calc::FieldEffectRealNoiseForm(), "real noise, field-effect");
  for (const calc::YParametersForm* form : {&calc::kBipolarYForm, &calc::kFieldEffectYForm})
    ExpectSoundForm(std::span(&form->frequency, 1), "y-parameters");
}

TEST(FormTables, MatchedAntennaFormsAskTheEmfRightAfterThePower) {
  // The power-or-EMF rule takes the field after Pc as the EMF.
  for (auto c : {calc::ReceiverCase::FmMatched, calc::ReceiverCase::AmMatched}) {
    const auto form = calc::AllowableNoiseForm(c);
    ASSERT_GE(form.size(), 2u);
    EXPECT_EQ(form[0].value, &calc::AllowableNoiseInputs::Pc);
    EXPECT_EQ(form[1].value, &calc::AllowableNoiseInputs::Ea);
    EXPECT_EQ(form[0].range.min, 0) << "a power of 0 must be accepted to give the EMF instead";
  }
}

template <typename Transistor, std::size_t N>
void ExpectSoundTransistorFields(const std::array<core::FormField<Transistor>, N>& fields, const std::string& what) {
  SCOPED_TRACE(what);
  std::set<std::string_view> symbols;
  std::set<int> rows;
  for (const auto& f : fields) {
    SCOPED_TRACE(std::string(f.symbol));
    EXPECT_EQ((f.text != nullptr) + (f.value != nullptr) + (f.integer != nullptr), 1) << "one value per field";
    EXPECT_TRUE(symbols.insert(f.symbol).second);
    EXPECT_TRUE(rows.insert(f.row).second);
    EXPECT_FALSE(f.label.empty());
    EXPECT_GE(f.first, 1u);
    EXPECT_GE(f.last, f.first);
    if (f.text != nullptr) {
      EXPECT_FALSE(f.text_default.empty());
    }
    if (f.value != nullptr) {
      EXPECT_TRUE(core::InFieldRange(core::StoreReal48(f.range.default_value), f.range));
    }
    if (f.integer != nullptr) {
      EXPECT_LE(f.integer_range.min, f.integer_range.default_value);
      EXPECT_LE(f.integer_range.default_value, f.integer_range.max);
    }
  }
}

// The record the new-transistor form gives when every field is left at its default.
template <typename Transistor, std::size_t N>
Transistor FromDefaults(const std::array<core::FormField<Transistor>, N>& fields) {
  Transistor t;
  for (const auto& f : fields) {
    if (f.text != nullptr) t.*f.text = std::string(f.text_default);
    if (f.value != nullptr) t.*f.value = core::StoreReal48(f.range.default_value);
    if (f.integer != nullptr) t.*f.integer = static_cast<std::int16_t>(f.integer_range.default_value);
  }
  t.name = catalogue::FitName(t.name);
  catalogue::ToWorkingUnits(t);
  return t;
}

TEST(FormTables, TransistorDefaultsInWorkingUnitsAreTheKnownTransistors) {
  ExpectSoundTransistorFields(catalogue::kBipolarFields, "bipolar");
  ExpectSoundTransistorFields(catalogue::kFieldEffectFields, "field-effect");

  // A wrong default or unit conversion in a table shows as another transistor.
  const auto b = FromDefaults(catalogue::kBipolarFields);
  const auto expected_b = transistor_fixtures::DefaultBipolar();
  EXPECT_EQ(b.name, expected_b.name);
  EXPECT_EQ(b.type, expected_b.type);
  EXPECT_EQ(b.h21, expected_b.h21);
  EXPECT_EQ(b.f_gr, expected_b.f_gr);
  EXPECT_EQ(b.t_k, expected_b.t_k);
  EXPECT_EQ(b.C_k, expected_b.C_k);
  EXPECT_EQ(b.I_k, expected_b.I_k);
  EXPECT_EQ(b.w, expected_b.w);
  const auto p = FromDefaults(catalogue::kFieldEffectFields);
  const auto expected_p = transistor_fixtures::DefaultFieldEffect();
  EXPECT_EQ(p.name, expected_p.name);
  EXPECT_EQ(p.type, expected_p.type);
  EXPECT_EQ(p.R_zi, expected_p.R_zi);
  EXPECT_EQ(p.R_ci, expected_p.R_ci);
  EXPECT_EQ(p.R_i, expected_p.R_i);
  EXPECT_EQ(p.C_cio, expected_p.C_cio);
  EXPECT_EQ(p.C_zio, expected_p.C_zio);
  EXPECT_EQ(p.C_zco, expected_p.C_zco);
  EXPECT_EQ(p.S, expected_p.S);
}

}  // namespace
