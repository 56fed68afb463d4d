#include "batch/transistors.h"

#include <algorithm>

#include "catalogue/catalogue_file.h"
#include "catalogue/choose.h"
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

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// The catalogue line of the transistor named in the document (CP866; blanks
// around the names do not count).  The line for entering a new transistor
// names none.
template <typename Parse>
std::string CatalogueLine(const Fields& where, std::string_view file_name, std::string_view kind,
                          const std::string& name, Parse parse) {
  const std::string path = core::FindDataFile(file_name);
  const catalogue::CatalogueLines lines = catalogue::ReadCatalogue(path);
  const std::string wanted = Trimmed(name);
  const std::string shown = Quoted(core::Cp866ToUtf8(name));
  if (lines.empty())
    Fail(where, "transistor " + shown + ": the " + std::string(kind) + " catalogue " + std::string(file_name) +
                    " is missing or empty");
  std::string listed;
  for (const std::string& line : lines) {
    if (catalogue::IsNewTransistorLine(line)) continue;
    const std::string listed_name = Trimmed(parse(line).name);
    if (listed_name.empty()) continue;
    if (listed_name == wanted) return line;
    listed += (listed.empty() ? "" : ", ") + core::Cp866ToUtf8(listed_name);
  }
  Fail(where, "transistor " + shown + " is not in the " + std::string(kind) + " catalogue " + path +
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

OutJson Quantity(Real value, std::string_view unit) {
  OutJson q = OutJson::object();
  q["value"] = NumberValue(value);
  q["unit"] = unit.empty() ? std::string("1") : std::string(unit);
  return q;
}

TransistorKind ReadKind(const Fields& calculation) {
  return ReadChoice(calculation, "kind", {"bipolar", "field-effect"}) == "bipolar" ? TransistorKind::kBipolar
                                                                                   : TransistorKind::kFieldEffect;
}

std::string_view KindName(TransistorKind kind) {
  return kind == TransistorKind::kBipolar ? "bipolar" : "field-effect";
}

BipolarTransistor ReadBipolarTransistor(const Fields& calculation, OutJson& echo) {
  const Json& value = TransistorValue(calculation);
  BipolarTransistor t;
  echo = OutJson::object();
  if (value.is_string()) {
    const std::string name = ToCp866(calculation, "transistor", value.get_ref<const std::string&>());
    t = catalogue::ParseBipolarLine(
        CatalogueLine(calculation, catalogue::kBipolarCatalogue, "bipolar", name, catalogue::ParseBipolarLine));
    echo["source"] = "catalogue " + std::string(catalogue::kBipolarCatalogue);
  } else {
    // The new-transistor form: the same fields, ranges and defaults, in the
    // catalogue's units.
    const Fields f = ObjectFields(value, calculation.where + ", transistor");
    CheckKnownFields(f, {"name", "type", "h21", "f_gr", "t_k", "C_k", "I_k", "w"});
    const catalogue::BipolarFormFields& form = catalogue::kBipolarForm;
    t.name = catalogue::FitName(ReadText(f, "name", form.name));
    t.type = ReadText(f, "type", form.type);
    t.h21 = ReadReal(f, {"h21", "", form.h21});
    t.f_gr = ReadReal(f, {"f_gr", "MHz", form.f_gr});
    t.t_k = ReadReal(f, {"t_k", "ps", form.t_k});
    t.C_k = ReadReal(f, {"C_k", "pF", form.C_k});
    t.I_k = ReadReal(f, {"I_k", "mA", form.I_k});
    t.w = ReadInteger(f, "w", form.w);
    catalogue::ToWorkingUnits(t);
    echo["source"] = "document";
  }
  echo["name"] = EchoText(t.name);
  echo["type"] = EchoText(t.type);
  echo["h21"] = Quantity(t.h21, "");
  echo["f_gr"] = Quantity(t.f_gr, "Hz");
  echo["t_k"] = Quantity(t.t_k, "s");
  echo["C_k"] = Quantity(t.C_k, "F");
  echo["I_k"] = Quantity(t.I_k, "mA");
  echo["w"] = t.w;
  return t;
}

FieldEffectTransistor ReadFieldEffectTransistor(const Fields& calculation, OutJson& echo) {
  const Json& value = TransistorValue(calculation);
  FieldEffectTransistor t;
  echo = OutJson::object();
  if (value.is_string()) {
    const std::string name = ToCp866(calculation, "transistor", value.get_ref<const std::string&>());
    t = catalogue::ParseFieldEffectLine(CatalogueLine(calculation, catalogue::kFieldEffectCatalogue, "field-effect",
                                                      name, catalogue::ParseFieldEffectLine));
    echo["source"] = "catalogue " + std::string(catalogue::kFieldEffectCatalogue);
  } else {
    const Fields f = ObjectFields(value, calculation.where + ", transistor");
    CheckKnownFields(f, {"name", "type", "R_zi", "R_ci", "R_i", "C_cio", "C_zio", "C_zco", "S"});
    const catalogue::FieldEffectFormFields& form = catalogue::kFieldEffectForm;
    t.name = catalogue::FitName(ReadText(f, "name", form.name));
    t.type = ReadText(f, "type", form.type);
    t.R_zi = ReadReal(f, {"R_zi", "Ω", form.R_zi});
    t.R_ci = ReadReal(f, {"R_ci", "Ω", form.R_ci});
    t.R_i = ReadReal(f, {"R_i", "Ω", form.R_i});
    t.C_cio = ReadReal(f, {"C_cio", "pF", form.C_cio});
    t.C_zio = ReadReal(f, {"C_zio", "pF", form.C_zio});
    t.C_zco = ReadReal(f, {"C_zco", "pF", form.C_zco});
    t.S = ReadReal(f, {"S", "mA/V", form.S});
    catalogue::ToWorkingUnits(t);
    echo["source"] = "document";
  }
  echo["name"] = EchoText(t.name);
  echo["type"] = EchoText(t.type);
  echo["R_zi"] = Quantity(t.R_zi, "Ω");
  echo["R_ci"] = Quantity(t.R_ci, "Ω");
  echo["R_i"] = Quantity(t.R_i, "Ω");
  echo["C_cio"] = Quantity(t.C_cio, "F");
  echo["C_zio"] = Quantity(t.C_zio, "F");
  echo["C_zco"] = Quantity(t.C_zco, "F");
  echo["S"] = Quantity(t.S, "A/V");
  return t;
}

}  // namespace batch
