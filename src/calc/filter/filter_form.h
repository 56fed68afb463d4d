// The filter's two forms, described once for the dialogue and for batch
// mode: the damping form (the tuned circuit and what loads it) and the filter
// form (the requirements and the grid of the response table), each with its
// fields on the rows from 5 down.
#pragma once

#include <array>

#include "calc/filter/filter_inputs.h"
#include "core/cp866.h"
#include "core/form_field.h"

namespace calc::filter {

using FilterField = core::FormField<FilterInputs>;

// The damping form.  Its working frequency F is the circuit's, for its
// damping alone; the filter is designed at the signal frequency Fc.
inline constexpr std::array<FilterField, 7> kDampingForm = {{
    {"F", "Рабочая частота [кГц] ...................................."_cp, 5, "kHz", "Hz", 1000,
     {0, 1e8L, 10000, true}, &FilterInputs::F},
    {"m", "Коэфф. включения со стороны антенны (коллектора) М[0..1] ."_cp, 6, "", "", 1, {0, 1, 0.1L},
     &FilterInputs::m},
    {"n", "Коэффициент включения со стороны транзистора N[0..1] .... "_cp, 7, "", "", 1, {0, 1, 0.1L},
     &FilterInputs::n},
    {"Gs", "Активная проводимость источника Gи [СИМ] ................ "_cp, 8, "S", "S", 1, {1e-14L, 1000, 0.025L},
     &FilterInputs::Gs},
    {"g11", "Активная входная проводимость транзистора g11 [СИМ] ..... "_cp, 9, "S", "S", 1,
     {1e-12L, 1000, 0.004L}, &FilterInputs::g11},
    {"Ck", "Емкость контура Cк [пФ] ................................. "_cp, 10, "pF", "F", 1e-12L,
     {0, 1e19L, 60, true}, &FilterInputs::Ck, "farads"},
    {"d0", "Собственное затухание контура d0 [раз] .................. "_cp, 11, "", "", 1, {1e-12L, 1000, 0.01L},
     &FilterInputs::d0},
}};

// The filter form.  A grid of more than kMaxTablePoints points is refused
// (the dialogue asks the step again).
inline constexpr std::array<FilterField, 8> kFilterForm = {{
    {"Fc", "Частота сигнала Fс [кГц]                                 "_cp, 5, "kHz", "Hz", 1000, {1, 1e6L, 10000},
     &FilterInputs::Fc},
    {"dFsp", "Расстройка по побочному каналу dF_п  [кГц]               "_cp, 6, "kHz", "Hz", 1000,
     {1, 1e6L, 7000}, &FilterInputs::dFsp},
    {"Se", "Треб. селек-ть по побочному каналу Se [дБ]                "_cp, 7, "dB", "dB", 1, {20, 100, 32},
     &FilterInputs::Se},
    {"Se07", "Ослабление на границе п.п. Se_0.7 [дБ] [2..6]             "_cp, 8, "dB", "dB", 1, {2, 6, 3},
     &FilterInputs::Se07},
    {.symbol = "Nmax",
     .label = "Максимально число контуров N_max [1..4]                  "_cp,
     .row = 9,
     .integer_range = {1, 4, 2},
     .integer = &FilterInputs::Nmax},
    {"Fstart", "Начальное значение частоты F_нач [кГц] (ниже Fc)          "_cp, 10, "kHz", "Hz", 1000,
     {1, 1e6L, 9000}, &FilterInputs::Fstart},
    {"Fend", "Конечное  значение частоты F_кон [кГц] (выше Fc)          "_cp, 11, "kHz", "Hz", 1000,
     {1, 1e6L, 11000}, &FilterInputs::Fend},
    {"Fstep", "Шаг изменения частоты F_ш [кГц]                           "_cp, 12, "kHz", "Hz", 1000,
     {1, 1e6L, 100}, &FilterInputs::Fstep},
}};

}  // namespace calc::filter
