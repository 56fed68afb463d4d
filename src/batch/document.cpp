#include "batch/document.h"

#include <cmath>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "batch/memory_reserve.h"
#include "batch/shortest_digits.h"
#include "core/cp866.h"
#include "core/float_text.h"

namespace batch {

namespace {

constexpr std::size_t kMaxText = 255;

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

// The UTF-8 sequence at text[i] and its length (1 for a byte that starts none).
std::size_t SequenceLength(std::string_view text, std::size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  const std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : 1;
  if (i + length > text.size()) return 1;
  for (std::size_t k = 1; k < length; ++k)
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 1;
  return length;
}

// Appends text[i..i+length) escaped when it is a control character: the C0
// controls, DEL and the C1 controls (U+0080..U+009F), and stray bytes.
void AppendEscaped(std::string& out, std::string_view text, std::size_t i, std::size_t length) {
  const auto c = static_cast<unsigned char>(text[i]);
  char code[16];
  if (length == 1 && (c < 0x20 || c == 0x7F)) {
    switch (c) {
      case '\n': out += "\\n"; return;
      case '\r': out += "\\r"; return;
      case '\t': out += "\\t"; return;
      default: break;
    }
    std::snprintf(code, sizeof code, "\\u%04x", c);
    out += code;
  } else if (length == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
    std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned char>(text[i + 1]));
    out += code;
  } else if (length == 1 && c >= 0x80) {
    std::snprintf(code, sizeof code, "\\x%02x", c);  // not UTF-8: shown, not sent
    out += code;
  } else {
    out.append(text.substr(i, length));
  }
}

// The reader's reason quotes a piece of the document in '...' ("last read:
// '...'", "number overflow parsing '...'"), which may be a whole long string
// or number: shortened as a quoted value is.
std::string SafeReason(std::string_view reason) {
  std::size_t start = std::string_view::npos;
  for (const std::string_view marker : {"last read: '", "overflow parsing '", "underflow parsing '"}) {
    if (const std::size_t at = reason.find(marker); at != std::string_view::npos) {
      start = at + marker.size();
      break;
    }
  }
  if (start == std::string_view::npos) return EscapeControls(reason);
  const std::size_t end = reason.rfind('\'');
  if (end == std::string_view::npos || end < start) return EscapeControls(reason);
  const std::string inner = Quoted(reason.substr(start, end - start));
  return EscapeControls(reason.substr(0, start)) + inner.substr(1, inner.size() - 2) + "'" +
         EscapeControls(reason.substr(end + 1));
}

// Line and column of a byte offset, for a message.
std::string PlaceOf(const std::string& text, std::size_t offset) {
  std::size_t line = 1, column = 1;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

struct TooDeep {};
// A number too small to be told from zero (1e-99999), refused as one too
// large is: it is not the zero it would silently become.
struct Underflow {
  std::string text;
};

// Whether a number's text has a digit other than 0 before its exponent.
bool HasNonZeroDigit(std::string_view text) {
  for (const char c : text) {
    if (c == 'e' || c == 'E') return false;
    if (c >= '1' && c <= '9') return true;
  }
  return false;
}

}  // namespace

std::string EscapeControls(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t length = SequenceLength(utf8, i);
    AppendEscaped(out, utf8, i, length);
    i += length;
  }
  return out;
}

std::string Quoted(std::string_view utf8) {
  std::string out = "\"";
  std::size_t characters = 0, i = 0;
  for (; i < utf8.size() && characters < kMaxQuoted; ++characters) {
    const std::size_t length = SequenceLength(utf8, i);
    AppendEscaped(out, utf8, i, length);
    i += length;
  }
  if (i < utf8.size()) out += "…";
  return out + "\"";
}

namespace {

// Builds the document as the library's own reader does, and watches as it
// goes: a field given twice in one object would otherwise keep its last value
// without a word (the document says two things, and neither is taken), and
// nesting beyond the limit is refused when it is met.  (The library's reader
// with a callback looks through the whole enclosing array after every value:
// an array of many objects would take hours.)
class DocumentReader {
 public:
  explicit DocumentReader(Json& result) : dom_(result, /*allow_exceptions=*/true) {}

  // Each value first looks whether memory has run out (the reserve given
  // up): the reading stops there, while the reserve's room is still free for
  // letting the values go.
  bool null() { return CheckMemory(), dom_.null(); }
  bool boolean(bool value) { return CheckMemory(), dom_.boolean(value); }
  bool number_integer(Json::number_integer_t value) { return CheckMemory(), dom_.number_integer(value); }
  bool number_unsigned(Json::number_unsigned_t value) { return CheckMemory(), dom_.number_unsigned(value); }
  bool number_float(Json::number_float_t value, const Json::string_t& text) {
    CheckMemory();
    if (value == 0 && HasNonZeroDigit(text)) throw Underflow{text};
    return dom_.number_float(value, text);
  }
  bool string(Json::string_t& value) { return CheckMemory(), dom_.string(value); }
  bool binary(Json::binary_t& value) { return CheckMemory(), dom_.binary(value); }
  bool start_object(std::size_t size) {
    CheckMemory();
    Enter();
    keys_.emplace_back();
    return dom_.start_object(size);
  }
  bool key(Json::string_t& name) {
    CheckMemory();
    if (!keys_.back().insert(name).second && twice.empty()) twice = name;
    return dom_.key(name);
  }
  bool end_object() {
    keys_.pop_back();
    --depth_;
    return dom_.end_object();
  }
  bool start_array(std::size_t size) {
    CheckMemory();
    Enter();
    return dom_.start_array(size);
  }
  bool end_array() {
    --depth_;
    return dom_.end_array();
  }
  template <typename Exception>
  bool parse_error(std::size_t position, const std::string& token, const Exception& e) {
    return dom_.parse_error(position, token, e);  // throws it
  }

  std::string twice;  // the first field given twice

 private:
  void Enter() {
    if (++depth_ > kMaxDocumentDepth) throw TooDeep{};
  }

  nlohmann::detail::json_sax_dom_parser<Json> dom_;
  std::vector<std::set<std::string>> keys_;  // the names seen, one set per open object
  int depth_ = 0;
};

}  // namespace

void ReleaseDocument(Json& value) noexcept {
  if (value.is_array()) {
    auto& items = value.get_ref<Json::array_t&>();
    while (!items.empty()) {
      ReleaseDocument(items.back());
      items.pop_back();
    }
  } else if (value.is_object()) {
    auto& fields = value.get_ref<Json::object_t&>();
    while (!fields.empty()) {
      ReleaseDocument(fields.back().second);
      fields.pop_back();
    }
  }
}

Json ParseDocument(const std::string& text, std::string_view document_name) {
  // The reader takes a NUL byte for the end of the text: what follows would
  // be ignored without a word.
  if (const std::size_t nul = text.find('\0'); nul != std::string::npos)
    throw BatchError(std::string(document_name) + ": malformed JSON: a NUL byte at " + PlaceOf(text, nul));
  try {
    Json document;
    DocumentReader reader(document);
    try {
      Json::sax_parse(text, &reader);
    } catch (const std::bad_alloc&) {
      ReleaseDocument(document);  // with the little memory there is now
      throw;
    }
    if (!reader.twice.empty())
      throw BatchError(std::string(document_name) + ": the field " + Quoted(reader.twice) +
                       " is given twice in one object");
    return document;
  } catch (const Underflow& u) {
    throw BatchError(std::string(document_name) +
                     ": malformed JSON: " + SafeReason("number underflow parsing '" + u.text + "'"));
  } catch (const TooDeep&) {
    throw BatchError(std::string(document_name) + ": malformed JSON: arrays and objects nested deeper than " +
                     std::to_string(kMaxDocumentDepth) + " levels");
  } catch (const Json::exception& e) {
    // A syntax error, and also a number beyond the reader's range (1e99999).
    std::string reason = e.what();
    // "[json.exception.parse_error.101] parse error at line 1, column 2: ..."
    if (const auto bracket = reason.find("] "); reason.starts_with("[json.") && bracket != std::string::npos)
      reason = reason.substr(bracket + 2);
    throw BatchError(std::string(document_name) + ": malformed JSON: " + SafeReason(reason));
  }
}

double NumberValue(Real value) { return ShortestDigitsOf(core::StoreReal48(value)).value; }

void AppendNumberText(std::string& out, Real value) {
  // Those digits as the shortest plain or exponent text: 9000, 1e-05.
  const Real stored = core::StoreReal48(value);
  const StoredDigits digits = ShortestDigitsOf(stored);
  if (core::StoreReal48(digits.value) != stored) {
    out += digits.Text();
    return;
  }
  char text[32];
  out.append(text, core::ShortestChars(digits.value, text));
}

std::string NumberText(Real value) {
  std::string text;
  AppendNumberText(text, value);
  return text;
}

OutJson Quantity(Real value, std::string_view unit) {
  OutJson q = OutJson::object();
  q["value"] = NumberValue(value);
  q["unit"] = unit.empty() ? std::string("1") : std::string(unit);
  return q;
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

Real ReadReal(const Fields& fields, std::string_view name, std::string_view unit, const core::FieldRange& range) {
  const Json* value = Find(fields, name);
  if (value == nullptr) return core::StoreReal48(range.default_value);
  const auto number = NumberOf(*value);
  if (!number)
    Fail(fields, std::string(name) + " must be a number" + (unit.empty() ? std::string() : " in " + std::string(unit)) +
                     ", not " + Describe(*value));
  const Real stored = core::StoreReal48(*number);
  if (!std::isfinite(*number) || !core::InFieldRange(stored, range))
    Fail(fields, std::string(name) + " = " + WithUnit(ValueText(*number), unit) +
                     " is out of range; allowed: " + RangeText(range, unit));
  return stored;
}

void FailVanishing(const Fields& fields, std::string_view symbol, Real typed, std::string_view unit,
                   std::string_view working_unit, const core::FieldRange& range) {
  Fail(fields, std::string(symbol) + " = " + NumberText(typed) + " " + std::string(unit) +
                   " is too small to be held in " + std::string(working_unit) + "; allowed: " + RangeText(range, unit));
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
  // A control character in a report would act on the terminal that shows it.
  for (const char c : cp866)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
      Fail(fields, std::string(name) + " = " + Quoted(utf8) + " has a control character, which a report cannot hold");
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
