// Reading a batch document: a JSON text whose calculations name their inputs
// by the forms' symbols, in the forms' entry units.  Every value is checked
// against the range of its form field; a document that cannot be run is told
// with where (the calculation, the field), what (the value) and why (the
// accepted range).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/form_field.h"
#include "core/number_read.h"
#include "core/real48.h"

namespace batch {

using core::Real;

// The document as read: fields stay in document order, and numbers are read
// into the program's extended precision, as a number typed in a field is.
using Json = nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool, std::int64_t,
                                  std::uint64_t, long double>;
// What batch mode writes.
using OutJson = nlohmann::ordered_json;

// A document, a value or a calculation that cannot be run: the whole message.
struct BatchError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The largest document read, in bytes; a larger one is refused before it is
// read whole.  For an array or JSON Lines, the largest calculation.
inline constexpr std::size_t kMaxDocumentBytes = 64u << 20;
// The deepest nesting of arrays and objects a document may have (a document
// needs 3); deeper is refused as soon as it is met, so memory stays bounded.
inline constexpr int kMaxDocumentDepth = 64;

// Parses the document's text; malformed JSON (a NUL byte included, a number
// beyond the reader's range, nesting deeper than kMaxDocumentDepth) is a
// BatchError naming the place.
Json ParseDocument(const std::string& text, std::string_view document_name);
// How a document is laid out.
enum class Layout {
  kDocument,   // one JSON value: a calculation {...} or an array [...] of them
  kJsonLines,  // one calculation {...} a line (blank lines are passed over)
};

// One calculation as the reader hands it on: its value, or -- once the
// reader has been asked to -- only its text, to be read into a value by the
// thread that runs it (ValueOf), so that reading a long document does not
// wait on one thread.  A text is an object of a top-level array (its
// nesting, numbers and size already checked as it was read) or a line of
// JSON Lines (not checked yet).
struct ReadItem {
  Json value;
  std::string text;      // when not empty, the value is still to be read from it
  std::size_t line = 0;  // of JSON Lines; 0 for the item of an array
};
// The item's value, read from its text if it has one: the same value, and
// the same failure, as reading it with the document would have given.
Json ValueOf(ReadItem&& item, std::string_view document_name);

// Reads the document `name` (a file, or "-" for in; the process's own standard
// input is read with read(2), so that a read error is told as one and not as
// a document cut short) as it comes, and hands each calculation to
// each(calculation, bytes), bytes being how much of the document has been
// read so far: the one value of a document, each item of a top-level array,
// each line of JSON Lines.  each may keep the calculation (it is moved from);
// when it returns true, the calculations after it that are objects of an
// array, and lines, are handed on as their text.  Returns true when the
// document was a top-level array or JSON Lines, false for one value (then
// each was called once, with it).
//
// The limit of kMaxDocumentBytes holds for the whole document, unless it is
// an array or JSON Lines: then for each of its calculations alone.  Malformed
// JSON is a BatchError naming its place in the whole document; one that
// breaks off part of the way is told when it does, after the calculations
// before.  document_name names it in messages ("standard input", a file).
// idle (when given) is called whenever the document has nothing more to read
// yet (a pipe whose writer is slow), before the wait.
bool ReadCalculations(const std::string& name, std::istream& in, Layout layout, std::string_view document_name,
                      const std::function<bool(ReadItem&& calculation, std::size_t bytes)>& each,
                      const std::function<void()>& idle = {});

// Empties a document from its leaves up, so that no value is let go with all
// its items at once: the reader's own way of freeing a value first copies
// its items aside, which for a long array takes memory that may be gone when
// the run has run out of it.  Takes no memory.
void ReleaseDocument(Json& value) noexcept;

// A text of the document, quoted for a message: control characters escaped
// (\n, \u001b), never sent to the terminal as they are, and a text longer
// than kMaxQuoted characters shortened with "…".
inline constexpr std::size_t kMaxQuoted = 80;
std::string Quoted(std::string_view utf8);
// The same escaping without quotes or shortening, for a whole message.
std::string EscapeControls(std::string_view utf8);

// The shortest decimal text that reads back as the same stored real.
std::string NumberText(Real value);
// The same appended to out.
void AppendNumberText(std::string& out, Real value);
// A stored real for the JSON output: the double of that text, which gives
// the stored value again when it is stored as a Real48.
double NumberValue(Real value);
// A number as the document wrote it (shortest text of the extended value).
std::string ValueText(Real value);
// A quantity with its unit for the JSON output: {"value": ..., "unit": ...}.
OutJson Quantity(Real value, std::string_view unit);

// One JSON object of the document and where it stands, for the messages:
// "calculation 2 (filter)", "calculation 1 (y-parameters), transistor".
struct Fields {
  const Json* object = nullptr;
  std::string where;
};

// The object; anything else is refused.
Fields ObjectFields(const Json& value, std::string where);
[[noreturn]] void Fail(const Fields& fields, const std::string& what);

// Refuses a field not in known, listing the known ones.
void CheckKnownFields(const Fields& fields, const std::vector<std::string_view>& known);
// The field, or nullptr when the document leaves it out.
const Json* Find(const Fields& fields, std::string_view name);

// The value of the real field name, typed in unit, stored as a Real48 in that
// unit: the default of range when the document leaves it out; a number
// outside the range is refused.
Real ReadReal(const Fields& fields, std::string_view name, std::string_view unit, const core::FieldRange& range);
template <typename Record>
Real ReadReal(const Fields& fields, const core::FormField<Record>& field) {
  return ReadReal(fields, field.symbol, field.unit, field.range);
}
// A number, whatever its range (nullopt for anything else).
std::optional<Real> NumberOf(const Json& value);
// "0.01 to 1000 MHz", "above 0 up to 10000 Ω".
std::string RangeText(const core::FieldRange& range, std::string_view unit);

// A whole-number field (the integer fields of the forms).
std::int16_t ReadInteger(const Fields& fields, std::string_view name, const core::IntegerRange& range);

// A text field in CP866: the default when left out or empty (as Enter on an
// empty field); at most 255 characters, each with a CP866 form.
std::string ReadText(const Fields& fields, std::string_view name, std::string_view default_cp866);

// A field of a form read into record in working units, as the dialogue
// stores it: a number, a whole number or a text.  inputs (when given)
// receives a number or a whole number as the document gives it.  A number so
// small that it vanishes in the unit it must not vanish in is refused.
template <typename Record>
void ReadFormField(const Fields& fields, const core::FormField<Record>& field, Record& record, OutJson* inputs);

// A text that must be one of options (a choice list of the dialogue).
std::string ReadChoice(const Fields& fields, std::string_view name, std::initializer_list<std::string_view> options);

// A text turned into CP866; refused when a character has no CP866 form.
std::string ToCp866(const Fields& fields, std::string_view name, const std::string& utf8);

[[noreturn]] void FailVanishing(const Fields& fields, std::string_view symbol, Real typed, std::string_view unit,
                                std::string_view working_unit, const core::FieldRange& range);

template <typename Record>
void ReadFormField(const Fields& fields, const core::FormField<Record>& field, Record& record, OutJson* inputs) {
  using Kind = typename core::FormField<Record>::Kind;
  switch (field.kind()) {
    case Kind::kText: record.*field.text = ReadText(fields, field.symbol, field.text_default); return;
    case Kind::kInteger:
      record.*field.integer = ReadInteger(fields, field.symbol, field.integer_range);
      if (inputs != nullptr) (*inputs)[std::string(field.symbol)] = record.*field.integer;
      return;
    case Kind::kReal: {
      const Real typed = ReadReal(fields, field);
      if (inputs != nullptr) (*inputs)[std::string(field.symbol)] = Quantity(typed, field.unit);
      record.*field.value = field.Working(typed);
      if (field.Vanishes(record.*field.value))
        FailVanishing(fields, field.symbol, typed, field.unit, field.must_not_vanish_in, field.range);
      return;
    }
  }
}

}  // namespace batch
