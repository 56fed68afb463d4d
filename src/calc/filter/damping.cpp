#include "calc/filter/damping.h"

#include <string_view>

#include "core/cp866.h"
#include "core/number_format.h"
#include "tui/console.h"
#include "tui/fields.h"
#include "tui/menu.h"
#include "tui/window.h"

namespace calc::filter {

using core::StoreReal48;

namespace {

constexpr Real kTwoPi = 6.283185307179586L;

constexpr std::string_view kLabels[] = {
    "Рабочая частота [кГц] ...................................."_cp,
    "Коэфф. включения со стороны антенны (коллектора) М[0..1] ."_cp,
    "Коэффициент включения со стороны транзистора N[0..1] .... "_cp,
    "Активная проводимость источника Gи [СИМ] ................ "_cp,
    "Активная входная проводимость транзистора g11 [СИМ] ..... "_cp,
    "Емкость контура Cк [пФ] ................................. "_cp,
    "Собственное затухание контура d0 [раз] .................. "_cp,
};
constexpr int kFirstRow = 5;
constexpr int kFieldColumn = 61;

}  // namespace

Real EquivalentDamping(Real F, Real m, Real n, Real Gs, Real g11, Real Ck, Real d0) {
  const Real omega_c = F * kTwoPi * Ck;
  if (!(omega_c > 0)) return 0;  // the form takes only F > 0 and Ck > 0
  // Reactance of the circuit capacitance, and the conductance loading the
  // circuit: its own losses, the source through m, the transistor through n.
  const Real rho = 1 / omega_c;
  const Real Ge = (d0 / rho + m * m * Gs) + n * n * g11;
  return StoreReal48(Ge * rho);
}

void ComputeEquivalentDamping(FilterState& st) {
  tui::MessageBox(false, 5, 3, 75, 3, "ВВОД ИСХОДНЫХ ДАННЫХ ДЛЯ РАСЧЕТА ФИЛЬТРА ВЦ или УРЧ"_cp);
  tui::TextWindow w;
  tui::OpenBox(w, 3, 8, 77, 20, 7, 0, 1, 4, "");

  tui::SetForeground(4);
  tui::WriteAt(3, 1, "Для расчета эквивалентного затухания контуров входной цепи, или "_cp);
  tui::WriteAt(3, 2, "контуров УРЧ, введите"_cp);
  tui::SetForeground(1);
  tui::WriteLine(" m, n, G_и, g11, Cк, d0"_cp);
  tui::SetForeground(0);
  tui::WriteText("  (Для магнитной антенны М=0, Gи произвольная) "_cp);
  for (int i = 0; i < 7; ++i) tui::WriteAt(3, kFirstRow + i, kLabels[i]);

  const int x = kFieldColumn;
  const DampingFormFields& f = kDampingForm;
  st.Fc = StoreReal48(tui::EditReal(x, 5, f.F) * 1000);  // kHz -> Hz
  st.m = tui::EditReal(x, 6, f.m);
  st.n = tui::EditReal(x, 7, f.n);
  st.Gs = tui::EditReal(x, 8, f.Gs);
  st.g11 = tui::EditReal(x, 9, f.g11);
  // pF -> F; a capacitance that vanishes in farads is asked again like one
  // out of range.
  do {
    st.Ck = StoreReal48(tui::EditReal(x, 10, f.Ck) * 1e-12L);
  } while (!(st.Ck > 0));
  st.d0 = tui::EditReal(x, 11, f.d0);
  tui::WriteLine();

  st.de = EquivalentDamping(st.Fc, st.m, st.n, st.Gs, st.g11, st.Ck, st.d0);

  tui::SetForeground(4);
  tui::WriteText("Эквивалентное затухание контуров d_e = "_cp);
  tui::WriteText(core::FormatReal(st.de, 12));
  tui::SetForeground(0);

  tui::PressSpacePrompt();
  tui::MessageBox(true, 5, 3, 75, 3, "НАЖМИТЕ КЛАВИШУ <ПРОБЕЛ> ДЛЯ ПРОДОЛЖЕНИЯ "_cp);
  tui::CloseWindow(w);
}

}  // namespace calc::filter
