// The program's texts in its two languages: one catalogue of messages keyed
// by an identifier, used by the screens, the reports and batch mode alike.
//
// The catalogue is compiled in (messages.def): each entry gives the Russian
// text, written in UTF-8 and kept as CP866 bytes by the _cp literal exactly as
// the screens and files have always had it, and the English text, in ASCII (a
// subset of both CP866 and UTF-8).  The build checks every entry: both texts
// present, the English one printable ASCII, and a report column's English
// exactly as wide as its Russian, so that the numbers stand where they do in
// the Russian version.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "core/report.h"

namespace core {

enum class Language : std::uint8_t { kRussian, kEnglish };

// "ru" or "en" (as --lang and TAVIK_LANG take them); nullopt for anything else.
std::optional<Language> LanguageNamed(std::string_view name);
// "ru" or "en".
std::string_view LanguageName(Language language);

// The language the program was started in (--lang, TAVIK_LANG): Russian unless
// one was chosen.  The faces hold it; the calculations never read it, their
// report builders and refusals take a language of their own.
Language ChosenLanguage();
void ChooseLanguage(Language language);

// The language TAVIK_LANG names: nullopt when it is unset or empty, and when
// it names none (then wrong, when given, gets its value).  A locale alone
// never chooses a language: a user's screens do not change under him.
std::optional<Language> LanguageOfEnvironment(std::string* wrong = nullptr);

enum class Msg : std::uint16_t {
#define TAVIK_MESSAGE(id, ru, en) id,
#define TAVIK_COLUMN(id, ru, en) id,
#include "core/messages.def"
#undef TAVIK_MESSAGE
#undef TAVIK_COLUMN
  kCount
};

// The text of a message: CP866 bytes for Russian, ASCII for English.
std::string_view Text(Msg id, Language language);
// The same in the language chosen at start (for the faces).
std::string_view Text(Msg id);

// A text of a table that keeps it in Russian (a form's label, a default)
// in a language: the English of the catalogue's message whose Russian it is.
// A text the catalogue has not (one with no Russian in it: "n-p-n") stands as
// it is.
std::string_view InLanguage(std::string_view russian, Language language);

// A line of a report, built of the catalogue's Russian pieces and numbers, in
// a language: in English each piece the catalogue has becomes its English
// (a column's as wide, so that every number stays in its column), the
// frames become ASCII (AsciiFrames), and the blanks a shorter English leaves
// at the end of a line go.  Data (a transistor's name) stay as they are.
std::string LineInLanguage(std::string_view line, Language language);
// Every line of a report so.
Report ReportInLanguage(Report report, Language language);
Lines LinesInLanguage(Lines lines, Language language);

// A Russian text of the faces (a literal of a screen, a menu, a box) in the
// language chosen at start: InLanguage(russian, ChosenLanguage()).  The
// screens' code keeps its Russian words, as the dialogue reads; the catalogue
// gives their English, and the tests see that none is missed.
inline std::string_view Tr(std::string_view russian) { return InLanguage(russian, ChosenLanguage()); }

// A message with its arguments: each "{}" of the text in turn takes the next
// argument (CP866 texts, numbers already written).
std::string Format(Msg id, Language language, std::initializer_list<std::string_view> args);

// A text in the frame characters of CP866 (the boxes of a report) made ASCII,
// as an English report has them: corners and crossings "+", lines "-" and "|",
// double lines "=" and "|".  Other bytes stay as they are.
std::string AsciiFrames(std::string_view cp866);

// Whether a CP866 text holds a Cyrillic letter (the check that no Russian
// reaches an English screen, report or message).
bool HasCyrillic(std::string_view cp866);
// The same for a UTF-8 text.
bool HasCyrillicUtf8(std::string_view utf8);

// A calculation's refusal: the message that says which figure of the data
// makes it impossible, or none when the data allow it.  The calculation names
// the message; the face that shows it gives the language.
class Refusal {
 public:
  Refusal() = default;
  Refusal(Msg why) : why_(why) {}  // NOLINT(google-explicit-constructor): a refusal is its message
  bool empty() const { return why_ == Msg::kCount; }
  Msg why() const { return why_; }
  // The figure in a language; "" when there is no refusal.
  std::string_view Text(Language language) const { return empty() ? std::string_view() : core::Text(why_, language); }
  bool operator==(const Refusal&) const = default;

 private:
  Msg why_ = Msg::kCount;
};

// For the tests of the catalogue: how many messages it holds, and whether the
// message is a report column (its English as wide as its Russian).
inline constexpr std::size_t kMessageCount = static_cast<std::size_t>(Msg::kCount);
bool IsColumn(Msg id);

}  // namespace core
