// The fields of the two transistor records, described once: the symbol batch
// documents use, the label and row of the new-transistor form, the columns of
// a catalogue line, and what the field holds -- a text, a number in the
// catalogue's unit with its range, conversion and working unit, or a whole
// number.  The catalogue reader, the new-transistor forms and batch mode all
// loop over these tables.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "catalogue/transistor.h"
#include "core/cp866.h"
#include "core/form_field.h"
#include "core/number_read.h"
#include "core/real48.h"

namespace catalogue {

template <typename T>
constexpr core::FormField<T> TextColumn(std::string_view symbol, std::string_view label, int row, std::size_t first,
                                        std::size_t last, std::string T::*text, std::string_view default_value) {
  core::FormField<T> f;
  f.symbol = symbol;
  f.label = label;
  f.row = row;
  f.first = first;
  f.last = last;
  f.text = text;
  f.text_default = default_value;
  return f;
}

// A number, typed and written in the catalogue's unit, held in working_unit.
template <typename T>
constexpr core::FormField<T> RealColumn(std::string_view symbol, std::string_view label, int row, std::size_t first,
                                        std::size_t last, Real T::*value, core::FieldRange range,
                                        std::string_view unit = {}, std::string_view working_unit = {},
                                        Real to_working = 1) {
  core::FormField<T> f;
  f.symbol = symbol;
  f.label = label;
  f.row = row;
  f.first = first;
  f.last = last;
  f.value = value;
  f.range = range;
  f.unit = unit;
  f.working_unit = working_unit;
  f.to_working = to_working;
  return f;
}

template <typename T>
constexpr core::FormField<T> IntegerColumn(std::string_view symbol, std::string_view label, int row, std::size_t first,
                                           std::size_t last, std::int16_t T::*integer, core::IntegerRange range) {
  core::FormField<T> f;
  f.symbol = symbol;
  f.label = label;
  f.row = row;
  f.first = first;
  f.last = last;
  f.integer = integer;
  f.integer_range = range;
  return f;
}

using BipolarField = core::FormField<BipolarTransistor>;
using FieldEffectField = core::FormField<FieldEffectTransistor>;

// In the order of the new-transistor form: name, type, h21, f_gr (MHz), t_k
// (ps), C_k (pF), I_k (mA), w.
inline constexpr std::array<BipolarField, 8> kBipolarFields = {
    TextColumn<BipolarTransistor>("name", "ТРАНЗИСТОР (KT-XXX) ........................."_cp, 2, 1, 9,
                                  &BipolarTransistor::name, "Неизвес."_cp),
    TextColumn<BipolarTransistor>("type", "ТИП ТРАНЗИСТОРА (n-p-n) ....................."_cp, 3, 10, 15,
                                  &BipolarTransistor::type, "n-p-n"_cp),
    RealColumn<BipolarTransistor>("h21", "КОЭФФИЦИЕНТ УСИЛЕНИЯ ТОКА H21э .............."_cp, 4, 15, 19,
                                  &BipolarTransistor::h21, {1, 500, 100}),
    RealColumn<BipolarTransistor>("f_gr", "ГРАНИЧНАЯ ЧАСТОТА [МГц] ....................."_cp, 5, 21, 26,
                                  &BipolarTransistor::f_gr, {1, 10000, 1000}, "MHz", "Hz", 1e6L),
    RealColumn<BipolarTransistor>("t_k", "ПОСТОЯННАЯ ВРЕМЕНИ ОБР. СВЯЗИ ТК [пс] ......."_cp, 6, 28, 31,
                                  &BipolarTransistor::t_k, {1, 100, 5}, "ps", "s", 1e-12L),
    RealColumn<BipolarTransistor>("C_k", "ЕМКОСТЬ КОЛЛЕКТОРНОГО ПЕРЕХОДА СK [пф] ......"_cp, 7, 33, 37,
                                  &BipolarTransistor::C_k, {0.1L, 100, 5}, "pF", "F", 1e-12L),
    RealColumn<BipolarTransistor>("I_k", "ТОК КОЛЛЕКТОРА IК [ма] ......................"_cp, 8, 43, 45,
                                  &BipolarTransistor::I_k, {1, 100, 5}, "mA", "mA"),
    // Its label's first line stands on row 9 (kBipolarFormNotes).
    IntegerColumn<BipolarTransistor>("w", "ИЗГОТОВЛЕНИЯ ТРАНЗИСТОРА ...................."_cp, 10, 39, 41,
                                     &BipolarTransistor::w, {1, 10, 1}),
};

// In the order of the new-transistor form: name, type, R_zi, R_ci, R_i (ohm),
// C_cio, C_zio, C_zco (pF), S (mA/V).
inline constexpr std::array<FieldEffectField, 9> kFieldEffectFields = {
    TextColumn<FieldEffectTransistor>("name", "ТРАНЗИСТОР (КП-XXX) .............................."_cp, 2, 1, 9,
                                      &FieldEffectTransistor::name, "Неизвестный"_cp),
    TextColumn<FieldEffectTransistor>("type", "ТИП ТРАНЗИСТОРА (n-тип) .........................."_cp, 3, 9, 17,
                                      &FieldEffectTransistor::type, "n-тип"_cp),
    RealColumn<FieldEffectTransistor>("R_zi", "СОПРОТИВЛЕНИЕ ЗАТВОР-ИСТОК R_зи, Ом (1E7..1E11)..."_cp, 4, 19, 23,
                                      &FieldEffectTransistor::R_zi, {1e7L, 1e11L, 1e8L}, "Ω", "Ω"),
    RealColumn<FieldEffectTransistor>("R_ci", "СОПРОТИВЛЕНИЕ СТОК-ИСТОК R_си, Ом (1E4..1E6)......"_cp, 5, 27, 31,
                                      &FieldEffectTransistor::R_ci, {1e4L, 1e6L, 1e5L}, "Ω", "Ω"),
    RealColumn<FieldEffectTransistor>("R_i", "ПРОХОДНОЕ СОПРОТИВЛЕНИЕ R_и, Ом (10..100)........."_cp, 6, 35, 37,
                                      &FieldEffectTransistor::R_i, {1, 100, 40}, "Ω", "Ω"),
    RealColumn<FieldEffectTransistor>("C_cio", "ВЫХОДНАЯ ЕМКОСТЬ С_cи, пФ (0.01..100) ..............."_cp, 7, 41,
                                      43, &FieldEffectTransistor::C_cio, {0.01L, 100, 2}, "pF", "F", 1e-12L),
    RealColumn<FieldEffectTransistor>("C_zio", "ВХОДНАЯ ЕМКОСТЬ С_зи, пФ (0.01..100) ................"_cp, 8, 47,
                                      49, &FieldEffectTransistor::C_zio, {0.01L, 100, 5}, "pF", "F", 1e-12L),
    RealColumn<FieldEffectTransistor>("C_zco", "ПРОХОДНАЯ ЕМКОСТЬ С_зс, пФ (0.01..100)..............."_cp, 9, 53,
                                      55, &FieldEffectTransistor::C_zco, {0.01L, 100, 1}, "pF", "F", 1e-12L),
    RealColumn<FieldEffectTransistor>("S", "КРУТИЗНА ХАРАКТЕРИСТИКИ S, ма/В 1..100)..........."_cp, 10, 59, 61,
                                      &FieldEffectTransistor::S, {0.01L, 100, 4}, "mA/V", "A/V", 0.001L),
};

// The catalogue's file units to working units, field by field of a table.
template <typename Transistor, std::size_t N>
void ToWorkingUnits(Transistor& t, const std::array<core::FormField<Transistor>, N>& fields) {
  for (const auto& f : fields)
    if (f.kind() == core::FormField<Transistor>::Kind::kReal && f.to_working != 1) t.*f.value = f.Working(t.*f.value);
}

}  // namespace catalogue
