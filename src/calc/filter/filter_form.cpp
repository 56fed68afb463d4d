// The filter form, and what the red box says about a design that fails.
#include "calc/filter/filter_entry.h"

#include <string_view>

#include "calc/filter/damping.h"
#include "calc/filter/report.h"
#include "core/cp866.h"
#include "core/number_format.h"
#include "tui/alert.h"
#include "tui/console.h"
#include "tui/fields.h"
#include "tui/menu.h"
#include "tui/window.h"

namespace calc::filter {

using core::StoreReal48;

namespace {

constexpr std::string_view kLabels[] = {
    "Частота сигнала Fс [кГц]                                 "_cp,
    "Расстройка по побочному каналу dF_п  [кГц]               "_cp,
    "Треб. селек-ть по побочному каналу Se [дБ]                "_cp,
    "Ослабление на границе п.п. Se_0.7 [дБ] [2..6]             "_cp,
    "Максимально число контуров N_max [1..4]                  "_cp,
    "Начальное значение частоты F_нач [кГц] (ниже Fc)          "_cp,
    "Конечное  значение частоты F_кон [кГц] (выше Fc)          "_cp,
    "Шаг изменения частоты F_ш [кГц]                           "_cp,
};
constexpr int kFirstRow = 5;
constexpr int kFieldColumn = 62;

constexpr auto kAdvice = "Уменьшите d_е или увеличьте расстройку dF_п."_cp;

// A frequency field in kHz, stored in Hz.
Real EditFrequency(int row, const core::FieldRange& range) {
  return StoreReal48(tui::EditReal(kFieldColumn, row, range) * 1000);
}

}  // namespace

void EnterFilterInputs(FilterState& st) {
  ComputeEquivalentDamping(st);

  tui::MessageBox(false, 5, 3, 75, 3, "ВВОД ИСХОДНЫХ ДАННЫХ ДЛЯ РАСЧЕТА ФИЛЬТРА ВЦ или УВЧ"_cp);
  tui::TextWindow w;
  tui::OpenBox(w, 3, 8, 77, 20, 7, 0, 1, 4, "");

  tui::SetForeground(4);
  tui::WriteAt(3, 1, "Внимание!"_cp);
  tui::WriteLine();
  tui::WriteAt(3, 2, "При слишком большой полосе пропускания фильтра возможен сбой."_cp);
  tui::WriteLine();
  tui::WriteAt(3, 3, kAdvice);
  tui::WriteLine();
  tui::SetForeground(0);
  for (int i = 0; i < 8; ++i) tui::WriteAt(3, kFirstRow + i, kLabels[i]);

  const FilterFormFields& f = kFilterForm;
  st.Fc = EditFrequency(5, f.Fc);
  st.dFsp = EditFrequency(6, f.dFsp);
  st.Se = tui::EditReal(kFieldColumn, 7, f.Se);
  st.Se07 = tui::EditReal(kFieldColumn, 8, f.Se07);
  st.Nmax = tui::EditInteger(kFieldColumn, 9, f.Nmax);
  st.Fstart = EditFrequency(10, f.Fstart);
  st.Fend = EditFrequency(11, f.Fend);
  // The response table takes kMaxTablePoints points; a finer grid asks the
  // step again.
  while (true) {
    st.Fstep = EditFrequency(12, f.Fstep);
    const long long points = TablePointCount(st.Fstart, st.Fend, st.Fstep);
    if (points <= kMaxTablePoints) break;
    tui::ShowAlert({std::string("Слишком много точек в таблице: "_cp) + core::FormatInteger(points) +
                        std::string(" (не более "_cp) + core::FormatInteger(kMaxTablePoints) + ").",
                    std::string("Увеличьте шаг F_ш или сузьте диапазон от F_нач до F_кон."_cp)});
  }

  tui::PressSpacePrompt();
  tui::MessageBox(true, 5, 3, 75, 3, "НАЖМИТЕ КЛАВИШУ <ПРОБЕЛ> ДЛЯ ПРОДОЛЖЕНИЯ "_cp);
  tui::CloseWindow(w);

  SetEstimatedPassBand(st);
}

void SetEstimatedPassBand(FilterState& st) { st.Fp = StoreReal48(st.Fc * st.de); }

std::vector<std::string> DesignFaultLines(const FilterState& st) {
  std::vector<std::string> lines = {std::string("Фильтр с такими данными рассчитать нельзя:"_cp)};
  switch (st.fault) {
    case DesignFault::kNone:
      break;
    case DesignFault::kCutoffAtZero:
      lines.push_back("нижняя частота среза опустилась до нуля."_cp);
      break;
    case DesignFault::kZeroBand:
      lines.push_back("полоса пропускания так узка, что частоты среза совпали."_cp);
      break;
    case DesignFault::kZeroDenominator:
      lines.push_back("ослабление звена на побочном канале равно ослаблению"_cp);
      lines.push_back("на частоте сигнала, число звеньев N не определено."_cp);
      break;
    case DesignFault::kNonPositiveLog:
      lines.push_back(std::string("потери рассогласования не определены на частоте "_cp) +
                      core::FormatReal(st.fault_frequency / 1000, 0, 3) + std::string(" кГц."_cp));
      break;
    case DesignFault::kEndlessWidening:
      lines.push_back(std::string("полоса расширена "_cp) + core::FormatInteger(kMaxWideningPasses) +
                      std::string(" раз, но ослабление на ее границе"_cp));
      lines.push_back("так и не стало меньше Se_0.7."_cp);
      break;
    case DesignFault::kTooFewLinks:
      lines.push_back(std::string("число звеньев фильтра N = "_cp) + core::FormatReal(st.N, 0, 0) +
                      std::string(" меньше единицы."_cp));
      break;
  }
  lines.push_back(std::string(kAdvice));
  return lines;
}

}  // namespace calc::filter
