#include "catalogue/catalogue_file.h"

#include <array>

#include "catalogue/transistor_fields.h"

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

CatalogueLines ReadCatalogue(const std::string& path, std::string* reason) {
  CatalogueLines lines;
  auto read = core::ReadTextLines(path, core::ReadError::kFails, reason);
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

namespace {

// A line cut by the columns of a table, in file units.
template <typename Transistor, std::size_t N>
Transistor ParseLine(std::string_view line, const std::array<core::FormField<Transistor>, N>& fields) {
  using Kind = typename core::FormField<Transistor>::Kind;
  Transistor t;
  for (const auto& f : fields) {
    switch (f.kind()) {
      case Kind::kText: t.*f.text = TextField(line, f.first, f.last); break;
      case Kind::kReal: t.*f.value = RealField(line, f.first, f.last); break;
      case Kind::kInteger: t.*f.integer = IntegerField(line, f.first, f.last); break;
    }
  }
  ToWorkingUnits(t);
  return t;
}

}  // namespace

BipolarTransistor ParseBipolarLine(std::string_view line) { return ParseLine(line, kBipolarFields); }

FieldEffectTransistor ParseFieldEffectLine(std::string_view line) { return ParseLine(line, kFieldEffectFields); }

void ToWorkingUnits(BipolarTransistor& t) { ToWorkingUnits(t, kBipolarFields); }

void ToWorkingUnits(FieldEffectTransistor& t) { ToWorkingUnits(t, kFieldEffectFields); }

std::string FitName(std::string_view name) {
  std::string fitted(name.substr(0, kReportNameLength));
  fitted.resize(kReportNameLength, ' ');
  return fitted;
}

}  // namespace catalogue
