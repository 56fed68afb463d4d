#include "catalogue/catalogue_file.h"

#include "core/cp866.h"
#include "core/number_read.h"
#include "core/real48.h"
#include "core/text_file.h"

namespace catalogue {

namespace {

// The text of columns first..last (1-based) of a line, fewer characters when
// the line ends inside them.
std::string_view CatalogueField(std::string_view line, std::size_t first, std::size_t last) {
  if (first < 1 || last < first || line.size() < first) return {};
  return line.substr(first - 1, last - first + 1);
}

// A number column: read by the field rule, anything else in it gives 0.
core::Real RealField(std::string_view line, std::size_t first, std::size_t last) {
  return core::StoreReal48(core::ReadReal(CatalogueField(line, first, last)));
}

std::int16_t IntegerField(std::string_view line, std::size_t first, std::size_t last) {
  return core::ReadInteger(CatalogueField(line, first, last));
}

std::string TextField(std::string_view line, std::size_t first, std::size_t last) {
  return std::string(CatalogueField(line, first, last));
}

}  // namespace

CatalogueLines ReadCatalogue(const std::string& path) {
  CatalogueLines lines;
  auto read = core::ReadTextLines(path);
  if (!read) return lines;
  for (auto& line : *read) {
    if (lines.size() == kMaxCatalogueLines) break;
    if (line.size() > kMaxCatalogueLineLength) line.resize(kMaxCatalogueLineLength);
    lines.push_back(std::move(line));
  }
  return lines;
}

bool IsNewTransistorLine(std::string_view line) {
  return line.find("Ввод нового транзистора"_cp) != std::string_view::npos;
}

BipolarTransistor ParseBipolarLine(std::string_view line) {
  BipolarTransistor t;
  t.name = TextField(line, 1, 9);
  t.type = TextField(line, 10, 15);
  t.h21 = RealField(line, 15, 19);
  t.f_gr = RealField(line, 21, 26);
  t.t_k = RealField(line, 28, 31);
  t.C_k = RealField(line, 33, 37);
  t.w = IntegerField(line, 39, 41);
  t.I_k = RealField(line, 43, 45);
  ToWorkingUnits(t);
  return t;
}

FieldEffectTransistor ParseFieldEffectLine(std::string_view line) {
  FieldEffectTransistor t;
  t.name = TextField(line, 1, 9);
  t.type = TextField(line, 9, 17);
  t.R_zi = RealField(line, 19, 23);
  t.R_ci = RealField(line, 27, 31);
  t.R_i = RealField(line, 35, 37);
  t.C_cio = RealField(line, 41, 43);
  t.C_zio = RealField(line, 47, 49);
  t.C_zco = RealField(line, 53, 55);
  t.S = RealField(line, 59, 61);
  ToWorkingUnits(t);
  return t;
}

void ToWorkingUnits(BipolarTransistor& t) {
  t.f_gr = core::StoreReal48(t.f_gr * 1e6L);  // MHz -> Hz
  t.t_k = core::StoreReal48(t.t_k * 1e-12L);  // ps -> s
  t.C_k = core::StoreReal48(t.C_k * 1e-12L);  // pF -> F
}

void ToWorkingUnits(FieldEffectTransistor& t) {
  t.C_cio = core::StoreReal48(t.C_cio * 1e-12L);  // pF -> F
  t.C_zio = core::StoreReal48(t.C_zio * 1e-12L);
  t.C_zco = core::StoreReal48(t.C_zco * 1e-12L);
  t.S = core::StoreReal48(t.S * 0.001L);  // mA/V -> A/V
}

}  // namespace catalogue
