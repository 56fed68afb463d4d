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

// The folders a data file is looked for in: "the current folder /home/x and /usr/share/tavik".
std::string FoldersText() {
  const std::vector<std::string> folders = core::DataFileFolders();
  std::string text = "the current folder " + batch::Quoted(folders.front());
  if (folders.size() > 1) text += " and " + batch::Quoted(folders.back());
  return text;
}

// The catalogue name that a name not in the catalogue most likely means:
// the same name with its Latin look-alike letters written in Cyrillic, as the
// catalogue writes its names ("KT368A" for "КТ368А"), or one a letter or two
// away from it; "" when none is that near.  CP866 names, compared without
// regard to case.
std::string NearestCatalogueName(std::string_view wanted, const std::vector<std::string>& names) {
  // Each byte of a CP866 name as a capital, the Latin letters that look
  // Cyrillic as the Cyrillic ones.
  const auto folded = [](std::string_view name) {
    static constexpr std::string_view kLatin = "ABCEHKMOPTXY";
    static constexpr auto kCyrillic = "АВСЕНКМОРТХУ"_cp;
    std::string out;
    for (const char ch : name) {
      auto c = static_cast<unsigned char>(ch);
      if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
      if (c >= 0xA0 && c <= 0xAF) c = static_cast<unsigned char>(c - 0x20);  // а .. п
      if (c >= 0xE0 && c <= 0xEF) c = static_cast<unsigned char>(c - 0x50);  // р .. я
      const std::size_t k = kLatin.find(static_cast<char>(c));
      out.push_back(k == std::string_view::npos ? static_cast<char>(c) : kCyrillic.view()[k]);
    }
    return out;
  };
  // The number of letters to insert, delete or replace to turn a into b.
  const auto distance = [](const std::string& a, const std::string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
      std::size_t diagonal = row[0];
      row[0] = i;
      for (std::size_t j = 1; j <= b.size(); ++j) {
        const std::size_t above = row[j];
        row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
        diagonal = above;
      }
    }
    return row[b.size()];
  };
  const std::string key = folded(wanted);
  // A letter or two, but never most of a short name.
  std::size_t best = std::min<std::size_t>(2, key.size() / 3);
  std::string nearest;
  for (const std::string& name : names) {
    if (name.empty()) continue;
    const std::size_t d = distance(key, folded(name));
    if (d == 0) return name;
    if (d <= best && (nearest.empty() || d < best)) {
      best = d;
      nearest = name;
    }
  }
  return nearest;
}

// The hint after a name that is not in the catalogue: the name it most
// likely means, and whether the difference is Latin letters for Cyrillic.
std::string NameHint(std::string_view wanted, const std::vector<std::string>& names) {
  const std::string nearest = NearestCatalogueName(wanted, names);
  if (nearest.empty()) return {};
  const bool latin = std::any_of(wanted.begin(), wanted.end(),
                                 [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
  return "; did you mean " + Quoted(core::Cp866ToUtf8(nearest)) + "?" +
         (latin ? " (the catalogue's names are written in Cyrillic letters)" : "");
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
  if (c.lines.empty() && !core::DataFileFound(file_name))
    Fail(where, "transistor " + shown + ": the " + std::string(kind) + " catalogue " + std::string(file_name) +
                    " is not found; looked in " + FoldersText());
  if (c.lines.empty() && !c.unreadable.empty())
    Fail(where, "transistor " + shown + ": the " + std::string(kind) + " catalogue " + c.path +
                    " cannot be read: " + core::Cp866ToUtf8(c.unreadable));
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
                  "; it lists: " + listed + NameHint(wanted, c.names));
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
  c->lines = catalogue::ReadCatalogue(c->path, &c->unreadable);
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

namespace {

// A path relative to the current folder that stays in it by its name.
bool StaysInFolder(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    if (path.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

bool IsTouchstoneTransistor(const Fields& calculation) {
  const Json* value = Find(calculation, "transistor");
  return value != nullptr && value->is_object() && value->contains("touchstone");
}

TouchstoneTransistor ReadTouchstoneTransistor(const Fields& calculation, OutJson* echo) {
  const Fields f = ObjectFields(TransistorValue(calculation), calculation.where + ", transistor");
  CheckKnownFields(f, {"touchstone", "Gs", "Bs"});
  const Json& name = *Find(f, "touchstone");
  if (!name.is_string() || name.get_ref<const std::string&>().empty())
    Fail(f, "touchstone must be the name of a Touchstone file \"...\"");
  TouchstoneTransistor t;
  t.file = name.get_ref<const std::string&>();
  const std::string shown = "Touchstone file " + batch::Quoted(t.file);
  if (t.file.find('\0') != std::string::npos || !StaysInFolder(t.file))
    Fail(f, shown + ": give a path relative to the current folder, without \"..\"");
  t.noise_asked = Find(f, "Gs") != nullptr || Find(f, "Bs") != nullptr;
  t.Gs = ReadReal(f, "Gs", "S", kSourceConductance);
  t.Bs = ReadReal(f, "Bs", "S", kSourceSusceptance);
  try {
    t.network = std::make_shared<const core::TouchstoneNetwork>(core::ReadTouchstoneFile(t.file));
  } catch (const core::TouchstoneError& e) {
    Fail(f, shown + ": " + e.what());
  }
  if (t.noise_asked && t.network->noise.empty())
    Fail(f, shown + ": the noise figure is asked (Gs, Bs) but the file has no noise parameters");
  if (echo == nullptr) return t;
  const core::TouchstoneNetwork& n = *t.network;
  *echo = OutJson::object();
  (*echo)["source"] = "touchstone " + t.file;
  (*echo)["parameters"] = std::string(1, n.parameter);
  (*echo)["R"] = Quantity(n.reference, "Ω");
  (*echo)["points"] = n.hz.size();
  (*echo)["from"] = Quantity(n.hz.front(), "Hz");
  (*echo)["to"] = Quantity(n.hz.back(), "Hz");
  (*echo)["noise_points"] = n.noise.size();
  return t;
}

}  // namespace batch
