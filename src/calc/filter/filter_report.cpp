#include "calc/filter/filter_report.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "core/cp866.h"
#include "core/number_format.h"

namespace calc::filter {

using core::FormatReal;

namespace {

using core::Lines;

constexpr std::string_view kFileIndent = "        ";  // 8 blanks before each file label

// A number as one line shows it: width with decimals, or exponent form.
struct Format {
  int width;
  int decimals;  // < 0: exponent form
};
constexpr Format kF103{10, 3}, kF104{10, 4}, kF100{10, 0}, kE10{10, -1};

std::string Number(Real value, Format f) { return FormatReal(value, f.width, f.decimals); }

// The pieces one after the other, made in one allocation.
std::string Joined(std::initializer_list<std::string_view> pieces) {
  std::size_t size = 0;
  for (std::string_view piece : pieces) size += piece.size();
  std::string out;
  out.reserve(size);
  for (std::string_view piece : pieces) out += piece;
  return out;
}

std::string Repeat(std::string_view piece, int times) {
  if (piece.size() == 1) return std::string(static_cast<std::size_t>(std::max(times, 0)), piece[0]);
  std::string out;
  out.reserve(piece.size() * static_cast<std::size_t>(std::max(times, 0)));
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// Header, inputs and results of one version: the screen version prints the
// losses as the design loop left them, the file version those evaluated once
// more at the final cut-off frequencies.
void WriteHeaderAndResults(const FilterInputs& in, const FilterResult& r, bool file, Lines& out) {
  const FilterDesign& d = r.design;
  const LossFigures& losses = file ? r.response.evaluated : r.response.designed;
  const std::string indent(file ? kFileIndent : std::string_view{});
  auto line = [&](std::string_view label, Real value, Format screen, Format in_file) {
    out.push_back(Joined({indent, label, Number(value, file ? in_file : screen)}));
  };
  // A given value: in the exponent form where the fixed one would show only zeros.
  auto input = [&](std::string_view label, Real value, Format screen, Format in_file) {
    const Format f = file ? in_file : screen;
    out.push_back(Joined({indent, label, core::FormatInput(value, f.width, f.decimals)}));
  };

  out.push_back("");
  out.push_back(file ? indent + std::string("РАСЧЕТ ФИЛЬТРА "_cp)
                     : std::string("РАСЧЕТ ФИЛЬТРА (Esc построение графика)"_cp));
  out.push_back("");
  out.push_back(indent + std::string("ИСХОДНЫЕ ДАННЫЕ:"_cp));
  out.push_back("");
  input("   ЧАСТОТА СИГНАЛА Fс [кГц] ...................... "_cp, in.Fc / 1000, kF103, kF103);
  input("   ОРИЕНТИРОВОЧНАЯ ПОЛОСА ПРОПУСКАНИЯ F_п [кГц] .. "_cp, d.Fp / 1000, kF103, kF103);
  input("   РАССТРОЙКА ПО ПОБОЧНОМУ КАНАЛУ ................ "_cp, in.dFsp / 1000, kF103, kF103);
  input("   ТРЕБ. СЕЛЕК-ТЬ ПО ПОБОЧНОМУ КАНАЛУ S_с.к [дБ] . "_cp, in.Se, kF103, kF103);
  input("   ОСЛАБЛЕНИЕ НА ГРАНИЦЕ П.П. S(П) [дБ] ....... .. "_cp, in.Se07, kF103, kF103);
  input("   ЭКВИВАЛЕНТНОЕ ЗАТУХАНИЕ КОНТУРА D ...... ...... "_cp, d.de, kF103, kF103);
  line("   МАКСИМАЛЬНОЕ ЧИСЛО КОНТУРОВ N_max ............. "_cp, in.Nmax, kF100, kF100);
  input("   НАЧАЛЬНОЕ ЗНАЧЕНИЕ ЧАСТОТЫ F_нач [кГц] ........ "_cp, in.Fstart / 1000, kF103, kE10);
  input("   КОНЕЧНОЕ  ЗНАЧЕНИЕ ЧАСТОТЫ F_кон [кГц] ........ "_cp, in.Fend / 1000, kF103, kE10);
  input("   ШАГ ИЗМЕНЕНИЯ ЧАСТОТЫ F_ш [кГц] ............... "_cp, in.Fstep / 1000, kF103, kF103);

  out.push_back("");
  out.push_back(indent + std::string("РЕЗУЛЬТАТЫ РАСЧЕТА:"_cp));
  out.push_back("");
  line("   НИЖНЯЯ ЧАСТОТА СРЕЗА, кГц ..................... "_cp, d.fL / 1000, kF103, kF103);
  line("   ВЕРХНЯЯ ЧАСТОТА СРЕЗА, кГц .................... "_cp, d.fH / 1000, kF103, kF103);
  // The edge of the estimated pass band, not the cut-off frequency.
  line("   ОСЛАБЛЕНИЕ СИГНАЛА НА ГРАНИЦЕ ПОЛОСЫ, дБ ...... "_cp, losses.S_edge, kF104, kF103);
  line("   ОСЛАБЛЕНИЕ СИГНАЛА НА F ПАРАЗИТНОГО КАНАЛА, дБ. "_cp, losses.S_spurious, kF104, kF103);
  line("   ЧИСЛО ЗВЕНЬЕВ ФИЛЬТРА N ....................... "_cp, d.N, kF100, kF100);
  line("   ОБЩЕЕ ВНОСИМОЕ ЗАТУХАНИЕ НА ЧАСТОТЕ F(П), дБ .. "_cp, losses.A0, kF104, kF103);
  // Voltage transfer of the whole filter at Fc.
  line("   КОЭФФИЦИЕНТ ПЕРЕДАЧИ К(П.Ф.) .................. "_cp, TransferCoefficient(losses.A0), kF104, kF103);
  line("   НОРМИРОВАННЫЕ:      ИНДУКИВНОСТЬ L2  TL2, мс .. "_cp, d.TL2 / 0.001L, kE10, kE10);
  line("                       ЕМКОСТЬ  С1      TC1, мс .. "_cp, d.TC1 / 0.001L, kE10, kE10);
  line("                       ЕМКОСТЬ  С2      TC2, мс .. "_cp, d.TC2 / 0.001L, kE10, kE10);
  // The characteristic impedance: K at the signal frequency.
  line("   ВОЛНОВОЕ СОПРОТИВЛЕНИЕ [кОм]                    "_cp, r.response.K, kF103, kF103);

  out.push_back("");
  out.push_back(file ? std::string("         ТАБЛИЦА ЗНАЧЕНИЙ ДЛЯ ПОСТРОЕНИЯ ГРАФИКА "_cp)
                     : std::string("   ТАБЛИЦА ЗНАЧЕНИЙ ДЛЯ ПОСТРОЕНИЯ ГРАФИКА "_cp));
  out.push_back("");
  out.push_back(file ? std::string("            f, кГц          Se, дБ"_cp)
                     : std::string("       f, кГц          Se, дБ"_cp));
}

// The response table, into the file version and, when asked, the screen version.
void WriteResponseTable(const FilterResponse& response, bool screen, core::Report& r) {
  for (const ResponsePoint& p : response.table) {
    const std::string frequency = FormatReal(p.frequency / 1000, 10, 3), selectivity = FormatReal(p.selectivity, 10, 3);
    if (screen) r.screen.push_back(Joined({"   ", frequency, "      ", selectivity}));
    r.file.push_back(Joined({"           ", frequency, "      ", selectivity}));
  }
}

// The text chart: 41 rows from Fstart toward Fend, each a "*" as far to the
// right of the axis as its selectivity, 40 columns for the full scale Smax.
// The screen version only when asked.
void WriteChart(const FilterResponse& response, bool screen, core::Report& r) {
  const Real Smax = response.chart_full_scale;
  const std::vector<ResponsePoint>& rows = response.chart;
  // A full scale that is not above 0, or so small that a row's distance
  // leaves the integer range, cannot place the stars: they all go to the
  // first column after the axis.
  bool scaled = Smax > 0;
  for (const ResponsePoint& p : rows) {
    if (scaled) {
      const Real distance = 40 * p.selectivity / Smax;
      scaled = distance >= INT_MIN && distance <= INT_MAX;
    }
  }

  const std::string scale = "0" + Repeat(" ", 18) + FormatReal(Smax / 2, 3, 1) + Repeat(" ", 16) +
                            FormatReal(Smax, 3, 1);
  const std::string ruler = "+---------+---------+---------+---------+";
  if (screen) {
    r.screen.push_back(" ");
    r.screen.push_back("   ВЕРТИКАЛЬНАЯ ОСЬ - ЧАСТОТА [МГц]"_cp);
    r.screen.push_back("   ГОРИЗОНТАЛЬНАЯ ОСЬ - СЕЛЕКТИВНОСТЬ [дБ]"_cp);
    r.screen.push_back(Repeat(" ", 13) + scale);
    r.screen.push_back(Repeat(" ", 13) + ruler);
  }
  for (int i = 0; i < 6; ++i) r.file.push_back(" ");
  r.file.push_back("            ВЕРТИКАЛЬНАЯ ОСЬ - ЧАСТОТА [МГц]"_cp);
  r.file.push_back("            ГОРИЗОНТАЛЬНАЯ ОСЬ - СЕЛЕКТИВНОСТЬ [дБ]"_cp);
  r.file.push_back(Repeat(" ", 22) + scale);
  r.file.push_back(Repeat(" ", 22) + ruler);

  for (const ResponsePoint& p : rows) {
    long long j = 0;
    if (scaled) j = std::clamp(core::RoundHalfEven(40 * p.selectivity / Smax) - 1, 0LL, 60LL);
    const std::string frequency = FormatReal(p.frequency / 1e6L, 7, 3),
                      bar = std::string(static_cast<std::size_t>(j), ' ');
    if (screen) r.screen.push_back(Joined({Repeat(" ", 5), frequency, " |", bar, "*"}));
    r.file.push_back(Joined({Repeat(" ", 14), frequency, " |", bar, "*"}));
  }
}

// The report: the file version, and the screen version when asked.
core::Report BuildReport(const FilterInputs& in, const FilterResult& result, bool screen) {
  core::Report r;
  if (screen) WriteHeaderAndResults(in, result, false, r.screen);
  WriteHeaderAndResults(in, result, true, r.file);
  WriteResponseTable(result.response, screen, r);
  WriteChart(result.response, screen, r);
  const std::string rule = Repeat("─"_cp, 63);
  r.file.push_back("");
  r.file.push_back(std::string(kFileIndent) + rule);
  if (screen) {
    r.screen.push_back("");
    r.screen.push_back(rule);
  }
  return r;
}

}  // namespace

core::Report BuildFilterReport(const FilterInputs& in, const FilterResult& r, core::Language language) {
  return core::ReportInLanguage(BuildReport(in, r, true), language);
}

core::Lines BuildFilterFileReport(const FilterInputs& in, const FilterResult& r, core::Language language) {
  return core::LinesInLanguage(std::move(BuildReport(in, r, false).file), language);
}

std::vector<std::string> DesignFaultLines(const FilterDesign& d, core::Language language) {
  using core::Msg;
  const auto text = [language](Msg id) { return std::string(core::Text(id, language)); };
  std::vector<std::string> lines;
  lines.push_back(text(Msg::kFilterFaultTitle));
  switch (d.fault) {
    case DesignFault::kNone:
      break;
    case DesignFault::kCutoffAtZero: lines.push_back(text(Msg::kFilterFaultCutoffAtZero)); break;
    case DesignFault::kZeroBand: lines.push_back(text(Msg::kFilterFaultZeroBand)); break;
    case DesignFault::kZeroDenominator:
      lines.push_back(text(Msg::kFilterFaultZeroDenominator1));
      lines.push_back(text(Msg::kFilterFaultZeroDenominator2));
      break;
    case DesignFault::kNonPositiveLog:
      lines.push_back(
          core::Format(Msg::kFilterFaultNonPositiveLog, language, {core::FormatReal(d.fault_frequency / 1000, 0, 3)}));
      break;
    case DesignFault::kEndlessWidening:
      lines.push_back(
          core::Format(Msg::kFilterFaultEndlessWidening1, language, {core::FormatInteger(kMaxWideningPasses)}));
      lines.push_back(text(Msg::kFilterFaultEndlessWidening2));
      break;
    case DesignFault::kTooFewLinks:
      lines.push_back(core::Format(Msg::kFilterFaultTooFewLinks, language, {core::FormatReal(d.N, 0, 0)}));
      break;
  }
  lines.push_back(text(kDesignAdvice));
  return lines;
}

}  // namespace calc::filter
