/*
 * Holds the message catalogue as a constant table checked at compile time, and turns Russian texts
 * into English ones. A message is fetched by its identifier, which is the table index, or found
 * from its Russian text through indexes built on first use. Whole report lines are translated
 * piece by piece, then their frames are made ASCII. The language chosen for the process sits in
 * one atomic, read here only by ChosenLanguage and the one-argument Text; the other functions take
 * the language as an argument.
 */
#include "core/messages.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <utility>
#include <vector>

#include "core/cp866.h"

namespace core {

namespace {

struct Entry {
  std::string_view ru;  // CP866
  std::string_view en;  // ASCII
  bool column;          // a report column: the English exactly as wide as the Russian
};

// Expanded from the same list as the Msg enumeration and in the same order, so an identifier's
// number is its index here.
constexpr Entry kEntries[] = {
#define TAVIK_MESSAGE(id, ru, en) {ru##_cp, en, false},
#define TAVIK_COLUMN(id, ru, en) {ru##_cp, en, true},
#include "core/messages.def"
#undef TAVIK_MESSAGE
#undef TAVIK_COLUMN
};

static_assert(std::size(kEntries) == kMessageCount, "one entry for every message identifier");

constexpr bool PrintableAscii(std::string_view text) {
  for (char c : text)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

// The checks of the whole catalogue, made by the compiler: the index of the
// first entry that fails one, or -1.
constexpr int FirstBadEntry() {
  for (std::size_t i = 0; i < std::size(kEntries); ++i) {
    const Entry& e = kEntries[i];
    if (e.ru.empty() || e.en.empty() || !PrintableAscii(e.en)) return static_cast<int>(i);
    if (e.column && e.ru.size() != e.en.size()) return static_cast<int>(i);
  }
  return -1;
}

// The index is a template parameter so that a failed build shows its number in the compiler's
// message.
template <int Bad>
constexpr bool CatalogueIsWhole() {
  static_assert(Bad < 0,
                "an entry of core/messages.def lacks a text, has non-ASCII English, or a column of "
                "another width (see the number Bad)");
  return true;
}
static_assert(CatalogueIsWhole<FirstBadEntry()>());

// Relaxed order is enough, because no other data is published through this value.
std::atomic<Language> chosen{Language::kRussian};

}  // namespace

std::optional<Language> LanguageNamed(std::string_view name) {
  if (name == "ru") return Language::kRussian;
  if (name == "en") return Language::kEnglish;
  return std::nullopt;
}

std::string_view LanguageName(Language language) { return language == Language::kEnglish ? "en" : "ru"; }

Language ChosenLanguage() { return chosen.load(std::memory_order_relaxed); }
void ChooseLanguage(Language language) { chosen.store(language, std::memory_order_relaxed); }

std::optional<Language> LanguageOfEnvironment(std::string* wrong) {
  const char* value = std::getenv("TAVIK_LANG");
  if (value == nullptr || *value == '\0') return std::nullopt;
  const std::optional<Language> language = LanguageNamed(value);
  if (!language && wrong != nullptr) *wrong = value;
  return language;
}

std::string_view Text(Msg id, Language language) {
  // The id must be below kCount, which has no entry; Refusal tests for it before asking for a
  // text.
  const Entry& e = kEntries[static_cast<std::size_t>(id)];
  return language == Language::kEnglish ? e.en : e.ru;
}

std::string_view Text(Msg id) { return Text(id, ChosenLanguage()); }

std::string_view InLanguage(std::string_view russian, Language language) {
  if (language == Language::kRussian) return russian;
  // The catalogue's Russian texts in order, looked up by halving.
  static const std::vector<std::pair<std::string_view, std::size_t>> kByRussian = [] {
    std::vector<std::pair<std::string_view, std::size_t>> all;
    for (std::size_t i = 0; i < std::size(kEntries); ++i) all.emplace_back(kEntries[i].ru, i);
    std::sort(all.begin(), all.end());
    return all;
  }();
  // Index 0 sorts before every other pair with the same text, so when several messages share a
  // Russian text the lowest identifier supplies the English.
  const auto at = std::lower_bound(kByRussian.begin(), kByRussian.end(), std::make_pair(russian, std::size_t{0}));
  if (at == kByRussian.end() || at->first != russian) return russian;
  return Text(static_cast<Msg>(at->second), language);
}

std::string LineInLanguage(std::string_view line, Language language) {
  if (language == Language::kRussian) return std::string(line);
  // The catalogue's texts with Russian in them, the longest first, so that a
  // report's file spelling goes whole before its screen spelling within it.
  static const std::vector<std::size_t> kLongestFirst = [] {
    std::vector<std::size_t> order;
    // Texts with "{}" are left out: in a finished line the arguments stand in place of the braces,
    // so the pattern would not match.
    for (std::size_t i = 0; i < std::size(kEntries); ++i)
      if (HasCyrillic(kEntries[i].ru) && kEntries[i].ru.find("{}") == std::string_view::npos) order.push_back(i);
    std::stable_sort(order.begin(), order.end(),
                     [](std::size_t a, std::size_t b) { return kEntries[a].ru.size() > kEntries[b].ru.size(); });
    return order;
  }();
  std::string out(line);
  if (HasCyrillic(out)) {
    for (const std::size_t i : kLongestFirst) {
      const Entry& e = kEntries[i];
      // The search resumes after the inserted English, so a replacement is not itself searched for
      // this entry. The compile-time check that ru is not empty matters here, as an empty pattern
      // would match everywhere.
      for (std::size_t at = out.find(e.ru); at != std::string::npos; at = out.find(e.ru, at + e.en.size()))
        out.replace(at, e.ru.size(), e.en);
      if (!HasCyrillic(out)) break;
    }
  }
  out = AsciiFrames(out);
  // Blanks at the end are dropped only if the source line did not end in one; a line that came
  // with trailing blanks keeps them.
  if (line.empty() || line.back() != ' ')
    while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

Lines LinesInLanguage(Lines lines, Language language) {
  if (language == Language::kRussian) return lines;
  for (std::string& line : lines) line = LineInLanguage(line, language);
  return lines;
}

Report ReportInLanguage(Report report, Language language) {
  return {LinesInLanguage(std::move(report.screen), language), LinesInLanguage(std::move(report.file), language)};
}

bool IsColumn(Msg id) { return kEntries[static_cast<std::size_t>(id)].column; }

std::string Format(Msg id, Language language, std::initializer_list<std::string_view> args) {
  const std::string_view text = Text(id, language);
  std::string out;
  auto next = args.begin();
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Arguments are copied in without being scanned, so braces inside one stay as they are. Once
    // the arguments run out, a further "{}" is written literally; surplus arguments are ignored.
    // With "{} of {}" and the single argument "3" the result is "3 of {}".
    if (text[i] == '{' && i + 1 < text.size() && text[i + 1] == '}' && next != args.end()) {
      out += *next++;
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string AsciiFrames(std::string_view cp866) {
  std::string out(cp866);
  for (char& c : out) {
    const auto b = static_cast<unsigned char>(c);
    // The CP866 frame characters lie within 0xB3 to 0xDA. One byte replaces one byte, so the width
    // of the line does not change.
    if (b < 0xB3 || b > 0xDA) continue;
    const char32_t u = Cp866ToUnicode(b);
    if (u == U'│' || u == U'║')
      c = '|';
    else if (u == U'─')
      c = '-';
    else if (u == U'═')
      c = '=';
    else if (u >= 0x2500 && u <= 0x257F)
      c = '+';
  }
  return out;
}

bool HasCyrillic(std::string_view cp866) {
  for (char c : cp866) {
    const auto b = static_cast<unsigned char>(c);
    // CP866 splits its Cyrillic letters around the shading and frame characters at 0xB0 to 0xDF,
    // hence two ranges; a line made only of frames is not Cyrillic.
    if ((b >= 0x80 && b <= 0xAF) || (b >= 0xE0 && b <= 0xF7)) return true;
  }
  return false;
}

bool HasCyrillicUtf8(std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size();) {
    // The loop has no step of its own and relies on DecodeUtf8 to move i forward.
    const char32_t cp = detail::DecodeUtf8(utf8.data(), utf8.size(), i);
    if (cp >= 0x0400 && cp <= 0x052F) return true;
  }
  return false;
}

}  // namespace core
