#include "tui/fields.h"

#include <optional>
#include <string>

#include "core/number_format.h"
#include "core/number_read.h"
#include "tui/console.h"
#include "tui/window.h"

namespace tui {

namespace {

constexpr std::size_t kMaxText = 255;
constexpr int kTextBlank = 9;     // area blanked before a text is typed
constexpr int kNumberBlank = 11;  // area blanked before a number is typed
constexpr int kEchoBlank = 15;    // area blanked before the accepted number is shown

void Blank(int x, int y, int width) {
  WriteAt(x, y, std::string(static_cast<std::size_t>(width), ' '));
  MoveCursor(x, y);
}

// How many characters of a field at x, y are drawn: what fits on its row of
// the window, so that nothing typed or pasted is drawn outside it (on the
// window's last row the last column stays free: a character there would
// scroll the window).  A longer line is still read whole, for the field's
// own check.
std::size_t Room(int x, int y) {
  const Rect window = CurrentWindow();
  const int room = window.Width() - x + (y < window.Height() ? 1 : 0);
  return room > 0 ? static_cast<std::size_t>(room) : 0;
}

// Reads lines in the field until one is empty (nullopt: take the default) or
// accepted by the check, which gets the typed line.
template <typename Accept>
bool ReadUntilAccepted(int x, int y, Accept accept) {
  while (true) {
    Blank(x, y, kNumberBlank);
    std::string line = ReadLine(Room(x, y));
    if (line.empty()) return false;
    if (accept(line)) return true;
  }
}

// The accepted number in the field: fixed 11.3 from 0.0001 up, exponent form
// for small, zero and negative values, and for a number too large for the
// blank in the fixed form (the form's next column is not the field's).
void EchoReal(int x, int y, core::Real value) {
  Blank(x, y, kEchoBlank);
  std::string text = value >= 0.0001L ? core::FormatReal(value, 11, 3) : core::FormatReal(value, 11);
  if (text.size() > static_cast<std::size_t>(kEchoBlank)) text = core::FormatReal(value, 11);
  WriteText(text);
}

// A real field with its own test of the stored value.  Typed values, bounds and
// default are compared and kept as stored reals, so that a bound typed as the
// form's own limit (0.01 in 0.01 .. 1000) is accepted.
template <typename InRange>
core::Real EditStoredReal(int x, int y, core::Real default_value, InRange in_range) {
  ShowCursor(true);
  core::Real value = 0;
  bool typed = ReadUntilAccepted(x, y, [&](const std::string& line) {
    const std::optional<core::Real> number = core::ReadFieldReal(line);
    if (!number) return false;
    core::Real v = core::StoreReal48(*number);
    if (!in_range(v)) return false;
    value = v;
    return true;
  });
  if (!typed) value = core::StoreReal48(default_value);
  EchoReal(x, y, value);
  return value;
}

}  // namespace

std::string EditText(int x, int y, std::string_view default_value) {
  ShowCursor(true);
  Blank(x, y, kTextBlank);
  const std::size_t room = Room(x, y);
  std::string line = ReadLine(room);
  std::string text = line.empty() ? std::string(default_value.substr(0, kMaxText)) : line;
  ShowFieldText(x, y, text);
  return text;
}

void ShowFieldText(int x, int y, std::string_view text) { WriteAt(x, y, text.substr(0, Room(x, y))); }

core::Real EditReal(int x, int y, core::Real min, core::Real max, core::Real default_value) {
  return EditReal(x, y, core::FieldRange{min, max, default_value, false});
}

core::Real EditRealAbove(int x, int y, core::Real above, core::Real max, core::Real default_value) {
  return EditReal(x, y, core::FieldRange{above, max, default_value, true});
}

core::Real EditReal(int x, int y, const core::FieldRange& range) {
  return EditStoredReal(x, y, range.default_value, [&](core::Real v) { return core::InFieldRange(v, range); });
}

std::int16_t EditInteger(int x, int y, int min, int max, int default_value) {
  ShowCursor(true);
  std::int16_t value = 0;
  bool typed = ReadUntilAccepted(x, y, [&](const std::string& line) {
    const std::optional<std::int16_t> number = core::ReadFieldInteger(line);
    if (!number || *number < min || *number > max) return false;
    value = *number;
    return true;
  });
  if (!typed) value = static_cast<std::int16_t>(default_value);
  Blank(x, y, kEchoBlank);
  WriteText(core::FormatInteger(value, 10));
  return value;
}

std::int16_t EditInteger(int x, int y, const core::IntegerRange& range) {
  return EditInteger(x, y, range.min, range.max, range.default_value);
}

}  // namespace tui
