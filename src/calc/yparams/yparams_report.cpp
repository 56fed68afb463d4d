#include "calc/yparams/yparams_report.h"

#include "core/cp866.h"
#include "core/messages.h"
#include "core/number_format.h"

namespace calc {

namespace {

using core::FormatReal;
using core::Real;

// A given value (input or transistor datum) in the fixed form, or in the
// exponent form where the fixed one would show only zeros.
std::string Input(Real value) { return core::FormatInput(value, 10, 3); }

// Siemens to the millisiemens of the table.
std::string Millisiemens(Real value) { return FormatReal(value / 0.001L, 10, 5); }

// Header rows 3-5 of both reports: the transistor's name in its box.
void AddNameBox(core::Lines& out, std::string_view name) {
  out.push_back(std::string("┌─────────────────────┬─────────────────────────┐"_cp));
  out.push_back(std::string("│ Транзистор          │        "_cp) + std::string(name) + std::string("        │"_cp));
  out.push_back(std::string("├─────────────────────┴─────────────────────────┤"_cp));
}

// The admittance table, in the order Y11, Y12, Y21, Y22, and the closing lines.
void AddAdmittanceTable(core::Lines& out, const YParameters& y) {
  out.push_back(std::string("│                  Y = G + j*B                  │"_cp));
  out.push_back(std::string("├───────────┬─────────────────┬─────────────────┤"_cp));
  out.push_back(std::string("│           │        G        │        B        │"_cp));
  auto row = [&](std::string_view label, Real g, Real b) {
    out.push_back(std::string(label) + Millisiemens(g) + std::string(" МСМ   │"_cp) + Millisiemens(b) +
                  std::string(" МСМ   │"_cp));
  };
  out.push_back(std::string("├───────────┼─────────────────┼─────────────────┤"_cp));
  row("│    Y11    │"_cp, y.g11, y.b11);
  out.push_back(std::string("├───────────┼─────────────────┼─────────────────┤"_cp));
  row("│    Y12    │"_cp, y.g12, y.b12);
  out.push_back(std::string("├───────────┼─────────────────┼─────────────────┤"_cp));
  row("│    Y21    │"_cp, y.g21, y.b21);
  out.push_back(std::string("├───────────┼─────────────────┼─────────────────┤"_cp));
  row("│    Y22    │"_cp, y.g22, y.b22);
  out.push_back(std::string("└───────────┴─────────────────┴─────────────────┘"_cp));
  out.push_back("");
  out.push_back(std::string("──────────────────────────────────────────────────────────────────"_cp));
}

}  // namespace

core::Report BuildBipolarYReport(const YParameters& y, Real F, const catalogue::BipolarTransistor& t) {
  core::Lines body;
  body.push_back("");
  AddNameBox(body, t.name);
  body.push_back(std::string("│                  F = "_cp) + Input(F / 1e6L) + std::string(" МГЦ           │"_cp));
  body.push_back(std::string("├───────────────────────────────────────────────┤"_cp));
  body.push_back(std::string("│   H21э = "_cp) + Input(t.h21) + std::string("        "_cp) +
                 std::string("F.гр = "_cp) + FormatReal(t.f_gr, 10) + std::string("  │"_cp));
  body.push_back(std::string("│   C.к  = "_cp) + FormatReal(t.C_k, 10) + std::string("        "_cp) +
                 std::string("T.к  = "_cp) + FormatReal(t.t_k, 10) + std::string("  │"_cp));
  body.push_back(std::string("│   I.к  = "_cp) + Input(t.I_k) + std::string(" ма     "_cp) +
                 std::string(" W   = "_cp) + FormatReal(static_cast<Real>(t.w), 10, 0) +
                 std::string("  │"_cp));
  body.push_back(std::string("├───────────────────────────────────────────────┤"_cp));
  AddAdmittanceTable(body, y);

  core::Report report;
  report.screen.push_back(std::string("  РАСЧЕТ У-ПАРАМЕТРОВ БИПОЛЯРНОГО ТРАНЗИСТОРА"_cp));
  report.screen.insert(report.screen.end(), body.begin(), body.end());
  report.file.push_back(std::string("     РАСЧЕТ У-ПАРАМЕТРОВ ТРАНЗИСТОРА"_cp));
  report.file.insert(report.file.end(), body.begin(), body.end());
  return report;
}

core::Report BuildFieldEffectYReport(const YParameters& y, Real F, const catalogue::FieldEffectTransistor& t) {
  core::Lines lines;
  lines.push_back(std::string("    РАСЧЕТ У-ПАРАМЕТРОВ ПОЛЕВОГО ТРАНЗИСТОРА"_cp));
  lines.push_back("");
  AddNameBox(lines, t.name);
  lines.push_back(std::string("│                F = "_cp) + Input(F / 1e6L) + std::string(" МГЦ             │"_cp));
  lines.push_back(std::string("├───────────────────────────────────────────────┤"_cp));
  lines.push_back(std::string("│   R_zi = "_cp) + FormatReal(t.R_zi, 10) + std::string("       "_cp) +
                  std::string("C_cio = "_cp) + FormatReal(t.C_cio, 10) + std::string("  │"_cp));
  lines.push_back(std::string("│   R_ci = "_cp) + FormatReal(t.R_ci, 10) + std::string("       "_cp) +
                  std::string("C_zio = "_cp) + FormatReal(t.C_zio, 10) + std::string("  │"_cp));
  lines.push_back(std::string("│   R_i  = "_cp) + Input(t.R_i) + std::string("      "_cp) +
                  std::string(" C_zco = "_cp) + FormatReal(t.C_zco, 10) + std::string("  │"_cp));
  lines.push_back(std::string("│                  S = "_cp) + Input(t.S / 0.001L) + std::string(" мА            │"_cp));
  lines.push_back(std::string("├───────────────────────────────────────────────┤"_cp));
  AddAdmittanceTable(lines, y);
  return core::Report{lines, lines};
}

core::Report BuildYParametersReport(const YParametersResult& r, core::Language language) {
  if (r.inputs.Bipolar())
    return core::ReportInLanguage(BuildBipolarYReport(r.y, r.inputs.F, r.inputs.bipolar), language);
  return core::ReportInLanguage(BuildFieldEffectYReport(r.y, r.inputs.F, r.inputs.field_effect), language);
}

std::vector<std::string> ImpossibleCalculationLines(std::string_view name, core::Refusal figure,
                                                    core::Language language) {
  using core::Msg;
  std::string shown(name);
  while (!shown.empty() && shown.back() == ' ') shown.pop_back();
  return {
      std::string(core::Text(Msg::kImpossibleTitle, language)),
      "",
      core::Format(Msg::kImpossibleTransistor, language, {shown}),
      std::string(figure.Text(language)),
      "",
      std::string(core::Text(Msg::kImpossibleCheckData, language)),
      std::string(core::Text(Msg::kImpossibleRightAligned, language)),
  };
}

}  // namespace calc
