#include "batch/transistors.h"

#include <algorithm>
#include <array>
#include <vector>

#include "catalogue/catalogue_file.h"
#include "catalogue/transistor_fields.h"
#include "core/cp866.h"
#include "core/data_files.h"

namespace batch {

namespace {

using catalogue::BipolarTransistor;
using catalogue::FieldEffectTransistor;

std::string Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// The catalogue line of the transistor named in the document (CP866; blanks
// around the names do not count).  The line for entering a new transistor
// names none.
template <typename Parse>
std::string CatalogueLine(const Fields& where, Catalogues& catalogues, std::string_view file_name,
                          std::string_view kind, const std::string& name, Parse parse) {
  const Catalogues::Catalogue& c = catalogues.Get(file_name, [&](const std::string& line) {
    return catalogue::IsNewTransistorLine(line) ? std::string() : Trimmed(parse(line).name);
  });
  const std::string wanted = Trimmed(name);
  const std::string shown = Quoted(core::Cp866ToUtf8(name));
  if (c.lines.empty())
    Fail(where, "transistor " + shown + ": the " + std::string(kind) + " catalogue " + std::string(file_name) +
                    " is missing or empty");
  std::string listed;
  for (std::size_t i = 0; i < c.lines.size(); ++i) {
    const std::string& listed_name = c.names[i];
    if (listed_name.empty()) continue;
    if (listed_name == wanted) return c.lines[i];
    listed += (listed.empty() ? "" : ", ") + core::Cp866ToUtf8(listed_name);
  }
  Fail(where, "transistor " + shown + " is not in the " + std::string(kind) + " catalogue " + c.path +
                  "; it lists: " + listed);
}

std::string EchoText(const std::string& cp866) { return core::Cp866ToUtf8(Trimmed(cp866)); }

// The transistor field: a catalogue name, or an object with the form's fields.
const Json& TransistorValue(const Fields& calculation) {
  const Json* value = Find(calculation, "transistor");
  if (value == nullptr)
    Fail(calculation,
         "the field \"transistor\" is missing; give a catalogue name or an object with the transistor's data");
  if (!value->is_string() && !value->is_object())
    Fail(calculation, "transistor must be a catalogue name \"...\" or an object {...} with the transistor's data");
  return *value;
}

}  // namespace

std::unique_ptr<Catalogues::Catalogue> Catalogues::Read(std::string_view file_name) {
  auto c = std::make_unique<Catalogue>();
  c->path = core::FindDataFile(file_name);
  c->lines = catalogue::ReadCatalogue(c->path);
  return c;
}

TransistorKind ReadKind(const Fields& calculation) {
  return ReadChoice(calculation, "kind", {"bipolar", "field-effect"}) == "bipolar" ? TransistorKind::kBipolar
                                                                                   : TransistorKind::kFieldEffect;
}

std::string_view KindName(TransistorKind kind) {
  return kind == TransistorKind::kBipolar ? "bipolar" : "field-effect";
}

namespace {

// The transistor of a kind: a catalogue line, or the new-transistor form's
// fields read from the object, with the same ranges and defaults in the
// catalogue's units.  echo gets its source, then every field in working units.
template <typename Transistor, std::size_t N, typename Parse>
Transistor ReadTransistor(const Fields& calculation, Catalogues& catalogues, OutJson* echo,
                          const std::array<core::FormField<Transistor>, N>& fields, std::string_view file_name,
                          std::string_view kind, Parse parse) {
  using Kind = typename core::FormField<Transistor>::Kind;
  const Json& value = TransistorValue(calculation);
  Transistor t;
  std::string_view source;
  if (value.is_string()) {
    const std::string name = ToCp866(calculation, "transistor", value.get_ref<const std::string&>());
    t = parse(CatalogueLine(calculation, catalogues, file_name, kind, name, parse));
  } else {
    const Fields f = ObjectFields(value, calculation.where + ", transistor");
    std::vector<std::string_view> known;
    for (const auto& field : fields) known.push_back(field.symbol);
    CheckKnownFields(f, known);
    for (const auto& field : fields) ReadFormField(f, field, t, nullptr);
    t.name = catalogue::FitName(t.name);
    source = "document";
  }
  if (echo == nullptr) return t;
  *echo = OutJson::object();
  (*echo)["source"] = source.empty() ? "catalogue " + std::string(file_name) : std::string(source);
  for (const auto& field : fields) {
    const std::string symbol(field.symbol);
    switch (field.kind()) {
      case Kind::kText: (*echo)[symbol] = EchoText(t.*field.text); break;
      case Kind::kReal: (*echo)[symbol] = Quantity(t.*field.value, field.working_unit); break;
      case Kind::kInteger: (*echo)[symbol] = t.*field.integer; break;
    }
  }
  return t;
}

}  // namespace

BipolarTransistor ReadBipolarTransistor(const Fields& calculation, Catalogues& catalogues, OutJson* echo) {
  return ReadTransistor(calculation, catalogues, echo, catalogue::kBipolarFields, catalogue::kBipolarCatalogue,
                        "bipolar", catalogue::ParseBipolarLine);
}

FieldEffectTransistor ReadFieldEffectTransistor(const Fields& calculation, Catalogues& catalogues,
                                                OutJson* echo) {
  return ReadTransistor(calculation, catalogues, echo, catalogue::kFieldEffectFields, catalogue::kFieldEffectCatalogue,
                        "field-effect", catalogue::ParseFieldEffectLine);
}

}  // namespace batch
