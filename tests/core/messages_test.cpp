#include "core/messages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/cp866.h"

namespace core {
namespace {

Msg Nth(std::size_t i) { return static_cast<Msg>(i); }

// The build checks the same; this says which message fails, by its texts.
TEST(MessageCatalogue, EveryMessageHasBothLanguagesAndEnglishIsPrintableAscii) {
  ASSERT_GT(kMessageCount, 0u);
  for (std::size_t i = 0; i < kMessageCount; ++i) {
    const std::string_view ru = Text(Nth(i), Language::kRussian), en = Text(Nth(i), Language::kEnglish);
    SCOPED_TRACE(Cp866ToUtf8(ru));
    EXPECT_FALSE(ru.empty());
    EXPECT_FALSE(en.empty());
    for (char c : en) EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << en;
    EXPECT_FALSE(HasCyrillic(en)) << en;
    // The same arguments in both.
    EXPECT_EQ(std::string(ru).find("{}") == std::string::npos, std::string(en).find("{}") == std::string::npos);
    if (IsColumn(Nth(i))) {
      EXPECT_EQ(ru.size(), en.size()) << en;
    }
  }
}

TEST(MessageCatalogue, RussianIsTheCp866OfTheSourceTextAndArgumentsGoInOrder) {
  EXPECT_EQ(Text(Msg::kErrorNoEntry, Language::kRussian), "нет такого файла или каталога"_cp.view());
  EXPECT_EQ(Text(Msg::kErrorNoEntry, Language::kEnglish), "no such file or folder");
  EXPECT_EQ(Format(Msg::kLibraryLacks, Language::kEnglish, {"libpng16.so.16", "png_write_row"}),
            "the library libpng16.so.16 has no png_write_row");
  EXPECT_EQ(Cp866ToUtf8(Format(Msg::kLibraryLacks, Language::kRussian, {"libx", "f"})), "в библиотеке libx нет f");
  // Too few arguments leave the rest of the marks as they stand, never read past the list.
  EXPECT_EQ(Format(Msg::kLibraryLacks, Language::kEnglish, {"x"}), "the library x has no {}");
}

TEST(MessageCatalogue, TheChosenLanguageAndTheNamesOfLanguages) {
  EXPECT_EQ(ChosenLanguage(), Language::kRussian);  // the default
  EXPECT_EQ(Text(Msg::kErrorAccess), Text(Msg::kErrorAccess, Language::kRussian));
  ChooseLanguage(Language::kEnglish);
  EXPECT_EQ(Text(Msg::kErrorAccess), "permission denied");
  ChooseLanguage(Language::kRussian);
  EXPECT_EQ(LanguageNamed("ru"), Language::kRussian);
  EXPECT_EQ(LanguageNamed("en"), Language::kEnglish);
  for (const char* wrong : {"", "EN", "en_US", "english", "de"}) EXPECT_EQ(LanguageNamed(wrong), std::nullopt) << wrong;
  EXPECT_EQ(LanguageName(Language::kEnglish), "en");

  const char* before = std::getenv("TAVIK_LANG");
  const std::string saved = before ? before : "";
  std::string wrong;
  ::setenv("TAVIK_LANG", "en", 1);
  EXPECT_EQ(LanguageOfEnvironment(&wrong), Language::kEnglish);
  ::setenv("TAVIK_LANG", "", 1);
  EXPECT_EQ(LanguageOfEnvironment(&wrong), std::nullopt);
  EXPECT_EQ(wrong, "");
  ::setenv("TAVIK_LANG", "fr", 1);
  EXPECT_EQ(LanguageOfEnvironment(&wrong), std::nullopt);
  EXPECT_EQ(wrong, "fr");
  if (before)
    ::setenv("TAVIK_LANG", saved.c_str(), 1);
  else
    ::unsetenv("TAVIK_LANG");
}

TEST(MessageCatalogue, FramesBecomeAsciiAndCyrillicIsFound) {
  EXPECT_EQ(AsciiFrames("┌──┬─┐│x║═╬"_cp), "+--+-+|x|=+");
  EXPECT_EQ(AsciiFrames("abc 1.5"), "abc 1.5");
  EXPECT_TRUE(HasCyrillic("МГц"_cp));
  EXPECT_TRUE(HasCyrillic("ё"_cp));
  EXPECT_FALSE(HasCyrillic("┌─┐ 12 °√"_cp));
  EXPECT_TRUE(HasCyrillicUtf8("tavik: Ошибка"));
  EXPECT_FALSE(HasCyrillicUtf8("50 Ω, 1 µV, ┌─┐"));
}

}  // namespace
}  // namespace core
