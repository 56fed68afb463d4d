// The preselector filter's numbers: the two forms (damping and filter) as
// tables that the dialogue and batch mode both loop over, the equivalent
// damping of a tuned circuit, and what a designed filter's report prints --
// its figures, response table and chart -- evaluated once.  The links and the
// design loop are in synthesis.h.  No I/O here.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "calc/filter/synthesis.h"
#include "core/cp866.h"
#include "core/number_read.h"

namespace calc::filter {

// One field of a form.  A real field has value set, the integer field
// integer; the dialogue shows label and edits in range, batch mode reads
// symbol in unit; either stores entry value x to_working in the state.
struct FormField {
  std::string_view symbol;  // the batch document's name of the field
  std::string_view label;   // CP866, as the form shows it
  std::string_view unit;    // entry unit as batch mode names it; "" for a pure number
  Real to_working = 1;      // entry unit -> working unit (kHz -> Hz: 1000)
  core::FieldRange range{};                      // real field, in the entry unit
  Real FilterState::*value = nullptr;            // where a real field goes
  core::IntegerRange integer_range{};            // integer field
  std::int16_t FilterState::*integer = nullptr;  // where the integer field goes
  // When named, the working unit that the value must not vanish in: a
  // capacitance so small that it is 0 in farads is refused like one out of
  // range.
  std::string_view must_not_vanish_in = "";
};

// The damping form: the tuned circuit and what loads it.  F shares its
// storage with the signal frequency Fc of the filter form, which replaces it.
inline constexpr std::array<FormField, 7> kDampingForm = {{
    {"F", "Рабочая частота [кГц] ...................................."_cp, "kHz", 1000, {0, 1e8L, 10000, true},
     &FilterState::Fc},
    {"m", "Коэфф. включения со стороны антенны (коллектора) М[0..1] ."_cp, "", 1, {0, 1, 0.1L}, &FilterState::m},
    {"n", "Коэффициент включения со стороны транзистора N[0..1] .... "_cp, "", 1, {0, 1, 0.1L}, &FilterState::n},
    {"Gs", "Активная проводимость источника Gи [СИМ] ................ "_cp, "S", 1, {1e-14L, 1000, 0.025L},
     &FilterState::Gs},
    {"g11", "Активная входная проводимость транзистора g11 [СИМ] ..... "_cp, "S", 1, {1e-12L, 1000, 0.004L},
     &FilterState::g11},
    {"Ck", "Емкость контура Cк [пФ] ................................. "_cp, "pF", 1e-12L, {0, 1e19L, 60, true},
     &FilterState::Ck, {}, nullptr, "farads"},
    {"d0", "Собственное затухание контура d0 [раз] .................. "_cp, "", 1, {1e-12L, 1000, 0.01L},
     &FilterState::d0},
}};

// The filter form: the requirements and the grid of the response table.  A
// grid of more than kMaxTablePoints points is refused (the dialogue asks the
// step again).
inline constexpr std::array<FormField, 8> kFilterForm = {{
    {"Fc", "Частота сигнала Fс [кГц]                                 "_cp, "kHz", 1000, {1, 1e6L, 10000},
     &FilterState::Fc},
    {"dFsp", "Расстройка по побочному каналу dF_п  [кГц]               "_cp, "kHz", 1000, {1, 1e6L, 7000},
     &FilterState::dFsp},
    {"Se", "Треб. селек-ть по побочному каналу Se [дБ]                "_cp, "dB", 1, {20, 100, 32}, &FilterState::Se},
    {"Se07", "Ослабление на границе п.п. Se_0.7 [дБ] [2..6]             "_cp, "dB", 1, {2, 6, 3},
     &FilterState::Se07},
    {"Nmax", "Максимально число контуров N_max [1..4]                  "_cp, "", 1, {}, nullptr, {1, 4, 2},
     &FilterState::Nmax},
    {"Fstart", "Начальное значение частоты F_нач [кГц] (ниже Fc)          "_cp, "kHz", 1000, {1, 1e6L, 9000},
     &FilterState::Fstart},
    {"Fend", "Конечное  значение частоты F_кон [кГц] (выше Fc)          "_cp, "kHz", 1000, {1, 1e6L, 11000},
     &FilterState::Fend},
    {"Fstep", "Шаг изменения частоты F_ш [кГц]                           "_cp, "kHz", 1000, {1, 1e6L, 100},
     &FilterState::Fstep},
}};

// A real field's entry value in working units, as stored.
Real ToWorkingUnits(const FormField& field, Real entry_value);

// Most points the response table takes.
inline constexpr long long kMaxTablePoints = 1000;

// Points of the response grid Fstart, Fstart + Fstep, ...: Round((Fend -
// Fstart) / Fstep) + 2 -- one more than the steps up to Fend; 0 or less when
// Fend lies far enough below Fstart.  A step that is not above 0 gives 1.
long long TablePointCount(Real Fstart, Real Fend, Real Fstep);

// de = d0 + rho * (m^2 * Gs + n^2 * g11), rho = 1 / (2 pi F Ck): F in Hz, Ck in
// F, conductances in S; rounded as stored.  F and Ck must be above 0.
Real EquivalentDamping(Real F, Real m, Real n, Real Gs, Real g11, Real Ck, Real d0);
// The equivalent damping of the state's circuit, into st.de.
void SetEquivalentDamping(FilterState& st);
// The estimated pass band from the signal frequency and the damping: Fp = Fc * de.
void SetEstimatedPassBand(FilterState& st);

// Voltage transfer of the whole filter at the signal frequency, from the
// insertion loss A0 in dB: 10^(-A0 / 20).
Real TransferCoefficient(Real A0);

// The insertion loss and the selectivity at the edge of the estimated pass
// band (Fedge, not fL) and on the spurious channel, with that A0.
struct LossFigures {
  Real A0 = 0;          // dB
  Real S_edge = 0;      // dB
  Real S_spurious = 0;  // dB
};

// Rows of the text chart of the response.
inline constexpr int kChartRows = 41;

// What the report of a designed filter prints besides the state.
struct FilterResponse {
  // With the A0 the design loop left (the screen version of the report) ...
  LossFigures designed;
  // ... and with A0 evaluated once more at the final cut-off frequencies (the
  // file version and batch mode).  The two agree but for the last digits.
  LossFigures evaluated;
  Real K = 0;  // characteristic impedance: K at the signal frequency
  // The response table over the user's grid, at most kMaxTablePoints points,
  // in grid order; the plot draws it.
  std::vector<ResponsePoint> table;
  // The chart: kChartRows points from Fstart toward Fend in steps of
  // (Fend - Fstart) / kChartRows, and its full scale, the larger of the
  // selectivities at Fstart and at Fend.
  std::vector<ResponsePoint> chart;
  Real chart_full_scale = 0;
};

// Evaluates a designed filter (st.fault == kNone).  Leaves A0 evaluated once
// more in st.A0 and the working quantities of the last evaluation in st.
FilterResponse EvaluateFilter(FilterState& st);

}  // namespace calc::filter
