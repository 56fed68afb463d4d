#include "batch/document.h"

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "batch/shortest_digits.h"
#include "core/cp866.h"
#include "core/float_text.h"

namespace batch {

namespace {

constexpr std::size_t kMaxText = 255;

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// What a document's value is, for a message.
std::string Describe(const Json& value) {
  if (const auto n = NumberOf(value)) return ValueText(*n);
  if (value.is_string()) return Quoted(value.get_ref<const std::string&>());
  // Arrays and objects by their kind alone: they may nest very deep.
  if (value.is_array()) return "an array [...]";
  if (value.is_object()) return "an object {...}";
  return value.dump();  // true, false, null
}

std::string WithUnit(const std::string& number, std::string_view unit) {
  return unit.empty() ? number : number + " " + std::string(unit);
}

std::string Join(const std::vector<std::string_view>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ", ";
    out += names[i];
  }
  return out;
}

}  // namespace

Json ParseDocument(const std::string& text, std::string_view document_name) {
  // A field given twice in one object would otherwise keep its last value
  // without a word: the document says two things, and neither is taken.
  std::vector<std::set<std::string>> keys;  // the names seen, one set per open object or array
  std::string twice;
  const auto watch = [&](int, Json::parse_event_t event, Json& parsed) {
    using Event = Json::parse_event_t;
    if (event == Event::object_start || event == Event::array_start) keys.emplace_back();
    if ((event == Event::object_end || event == Event::array_end) && !keys.empty()) keys.pop_back();
    if (event == Event::key && !keys.empty() && !keys.back().insert(parsed.get<std::string>()).second &&
        twice.empty())
      twice = parsed.get<std::string>();
    return true;
  };
  try {
    Json document = Json::parse(text, watch);
    if (!twice.empty())
      throw BatchError(std::string(document_name) + ": the field \"" + twice + "\" is given twice in one object");
    return document;
  } catch (const Json::parse_error& e) {
    std::string reason = e.what();
    // "[json.exception.parse_error.101] parse error at line 1, column 2: ..."
    if (const auto bracket = reason.find("] "); reason.starts_with("[json.") && bracket != std::string::npos)
      reason = reason.substr(bracket + 2);
    throw BatchError(std::string(document_name) + ": malformed JSON: " + reason);
  }
}

double NumberValue(Real value) { return core::ReadDouble(ShortestDigits(core::StoreReal48(value))); }

std::string NumberText(Real value) {
  // Those digits as the shortest plain or exponent text: 9000, 1e-05.
  const Real stored = core::StoreReal48(value);
  const double d = NumberValue(stored);
  if (core::StoreReal48(d) != stored) return ShortestDigits(stored);
  return core::ShortestText(d);
}

std::string ValueText(Real value) { return core::ShortestText(static_cast<long double>(value)); }

Fields ObjectFields(const Json& value, std::string where) {
  Fields fields{&value, std::move(where)};
  if (!value.is_object()) Fail(fields, "must be a JSON object {...}, not " + Describe(value));
  return fields;
}

void Fail(const Fields& fields, const std::string& what) { throw BatchError(fields.where + ": " + what); }

void CheckKnownFields(const Fields& fields, const std::vector<std::string_view>& known) {
  for (const auto& [name, value] : fields.object->items()) {
    bool found = false;
    for (std::string_view k : known) found = found || k == name;
    if (!found) Fail(fields, "unknown field " + Quoted(name) + "; the fields here are: " + Join(known));
  }
}

const Json* Find(const Fields& fields, std::string_view name) {
  const auto it = fields.object->find(std::string(name));
  return it == fields.object->end() ? nullptr : &*it;
}

std::optional<Real> NumberOf(const Json& value) {
  if (value.is_number_unsigned()) return static_cast<Real>(value.get<std::uint64_t>());
  if (value.is_number_integer()) return static_cast<Real>(value.get<std::int64_t>());
  if (value.is_number_float()) return core::ToExtended(value.get<long double>());
  return std::nullopt;
}

std::string RangeText(const core::FieldRange& range, std::string_view unit) {
  if (range.above_min)
    return "above " + ValueText(range.min) + " up to " + WithUnit(ValueText(range.max), unit);
  return ValueText(range.min) + " to " + WithUnit(ValueText(range.max), unit);
}

Real ReadReal(const Fields& fields, const RealField& field) {
  const Json* value = Find(fields, field.name);
  if (value == nullptr) return core::StoreReal48(field.range.default_value);
  const auto number = NumberOf(*value);
  if (!number)
    Fail(fields, std::string(field.name) + " must be a number" +
                     (field.unit.empty() ? std::string() : " in " + std::string(field.unit)) + ", not " +
                     Describe(*value));
  const Real stored = core::StoreReal48(*number);
  if (!std::isfinite(*number) || !core::InFieldRange(stored, field.range))
    Fail(fields, std::string(field.name) + " = " + WithUnit(ValueText(*number), field.unit) +
                     " is out of range; allowed: " + RangeText(field.range, field.unit));
  return stored;
}

std::int16_t ReadInteger(const Fields& fields, std::string_view name, const core::IntegerRange& range) {
  const Json* value = Find(fields, name);
  if (value == nullptr) return static_cast<std::int16_t>(range.default_value);
  const auto number = NumberOf(*value);
  const std::string allowed =
      "allowed: whole numbers " + std::to_string(range.min) + " to " + std::to_string(range.max);
  if (!number) Fail(fields, std::string(name) + " must be a whole number, not " + Describe(*value));
  if (*number != std::trunc(*number) || *number < range.min || *number > range.max)
    Fail(fields, std::string(name) + " = " + ValueText(*number) + " is out of range; " + allowed);
  return static_cast<std::int16_t>(*number);
}

std::string ToCp866(const Fields& fields, std::string_view name, const std::string& utf8) {
  std::string cp866 = core::Utf8ToCp866(utf8);
  if (core::Cp866ToUtf8(cp866) != utf8)
    Fail(fields, std::string(name) + " = " + Quoted(utf8) +
                     " has a character that the program cannot show (no CP866 form)");
  return cp866;
}

std::string ReadText(const Fields& fields, std::string_view name, std::string_view default_cp866) {
  const Json* value = Find(fields, name);
  if (value == nullptr) return std::string(default_cp866);
  if (!value->is_string()) Fail(fields, std::string(name) + " must be a text \"...\", not " + Describe(*value));
  const std::string& utf8 = value->get_ref<const std::string&>();
  if (utf8.empty()) return std::string(default_cp866);
  std::string cp866 = ToCp866(fields, name, utf8);
  if (cp866.size() > kMaxText)
    Fail(fields, std::string(name) + " is " + std::to_string(cp866.size()) + " characters long; allowed: at most " +
                     std::to_string(kMaxText));
  return cp866;
}

std::string ReadChoice(const Fields& fields, std::string_view name, std::initializer_list<std::string_view> options) {
  std::vector<std::string_view> listed(options);
  std::string choices;
  for (std::size_t i = 0; i < listed.size(); ++i) choices += (i > 0 ? ", " : "") + Quoted(listed[i]);
  const Json* value = Find(fields, name);
  if (value == nullptr) Fail(fields, "the field " + Quoted(name) + " is missing; it takes one of " + choices);
  if (value->is_string())
    for (std::string_view option : listed)
      if (value->get_ref<const std::string&>() == option) return std::string(option);
  Fail(fields, std::string(name) + " = " + Describe(*value) + " is not one of " + choices);
}

}  // namespace batch
