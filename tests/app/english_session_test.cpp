// The whole program in English, run by the same keys as in Russian: no
// Russian word on any screen (the catalogues' transistors aside), and no
// English text that crosses a frame the Russian screen keeps whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/program.h"
#include "core/cp866.h"
#include "core/messages.h"
#include "support/batch_run.h"
#include "support/session.h"

namespace {

using namespace testing_support;
using platform::ScreenBuffer;

// The names and types of the catalogues' transistors (CP866): data.
std::vector<std::string> CatalogueWords() {
  std::vector<std::string> words;
  for (const char* file : {"data/tavik_b.dat", "data/tavik_p.dat"}) {
    std::istringstream lines(SourceFile(file));
    for (std::string line; std::getline(lines, line);) {
      std::istringstream in(line);
      std::string word;
      for (int i = 0; i < 2 && in >> word; ++i) words.push_back(word);
    }
  }
  return words;
}

// A session as a user might type it: menu entries, defaults taken with
// Enter, numbers, the viewers' keys.  Only digits and Latin letters are
// typed, so that any Cyrillic on the screen is the program's own.
Keys SessionKeys(unsigned seed, int steps) {
  std::mt19937 random(seed);
  const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  Keys keys = ToMainMenu();
  for (int i = 0; i < steps; ++i) {
    switch (pick(20)) {
      case 0:
      case 1:
      case 2:
      case 3:
      case 4:
      case 5:
      case 6: keys = keys + Enter(); break;
      case 7:
      case 8: keys = keys + Space(); break;
      case 9: keys = keys + Esc(); break;
      case 10:
      case 11:
      case 12: keys = keys + Down(); break;
      case 13: keys = keys + Up(); break;
      case 14: keys = keys + Ext(platform::scan::kPgDn); break;
      case 15: keys = keys + Type(std::to_string(pick(1000))) + Enter(); break;
      case 16: keys = keys + Type("0") + Enter(); break;
      default: keys = keys + Down(1 + pick(8)) + Enter(); break;
    }
  }
  return keys;
}

struct Session {
  TempDir dir;
  SessionResult result;
  Session(core::Language language, const Keys& keys) {
    dir.Write("tavik_b.dat", SourceFile("data/tavik_b.dat"));
    dir.Write("tavik_p.dat", SourceFile("data/tavik_p.dat"));
    dir.Write("tavik.hlp", SourceFile("data/tavik.hlp"));
    dir.Write("tavik.en.hlp", SourceFile("data/tavik.en.hlp"));
    core::ChooseLanguage(language);
    result = RunProgramWithKeys(keys);
    core::ChooseLanguage(core::Language::kRussian);
  }
};

bool Vertical(std::uint8_t c) {
  static const std::set<std::uint8_t> kVertical = {0xB3, 0xBA, 0xC3, 0xB4, 0xC7, 0xB6, 0xCC,
                                                   0xB9, 0xC6, 0xB5, 0xC5, 0xD7, 0xD8, 0xCE};
  return kVertical.contains(c);
}
bool TopCorner(std::uint8_t c) {
  static const std::set<std::uint8_t> kTop = {0xDA, 0xC9, 0xD5, 0xD6, 0xBF, 0xBB, 0xB8, 0xB7};
  return kTop.contains(c);
}
// A frame character, a shade or a block: what ends a frame's side without a
// gap (a box over it, its own bottom corner).
bool Graphic(std::uint8_t c) { return c >= 0xB0 && c <= 0xDF; }

// The cells where the left or right side of a frame, walked down from its
// top corner, meets anything but frame: a text written over it.
std::set<std::pair<int, int>> BrokenSides(const ScreenBuffer& s) {
  std::set<std::pair<int, int>> broken;
  for (int row = 1; row < platform::kScreenRows; ++row)
    for (int column = 1; column <= platform::kScreenColumns; ++column) {
      if (!TopCorner(s.At(column, row).ch)) continue;
      int below = row + 1;
      while (below <= platform::kScreenRows && Vertical(s.At(column, below).ch)) ++below;
      if (below <= platform::kScreenRows && !Graphic(s.At(column, below).ch)) broken.insert({column, below});
    }
  return broken;
}

// The rows of a screen in UTF-8 with the data taken out.
std::string ShownWords(const ScreenBuffer& s, const std::vector<std::string>& data) {
  std::string text;
  for (int row = 1; row <= platform::kScreenRows; ++row) {
    std::string line;
    for (int column = 1; column <= platform::kScreenColumns; ++column) line += static_cast<char>(s.At(column, row).ch);
    for (const std::string& word : data)
      for (std::size_t at; (at = line.find(word)) != std::string::npos;)
        line.replace(at, word.size(), word.size(), ' ');
    text += line + "\n";
  }
  return text;
}

TEST(EnglishSession, NoRussianOnAnyScreenAndNoTextAcrossAFrame) {
  const std::vector<std::string> data = CatalogueWords();
  std::vector<Keys> scripts;
  // Every entry of the main menu in turn, its defaults taken.
  for (int entry = 1; entry <= 7; ++entry)
    scripts.push_back(ToMainMenu() + Down(entry) + Enter() + Enter(12) + Space() + Enter(12) + Space() + Esc() +
                      Space() + Esc());
  for (unsigned seed = 1; seed <= 24; ++seed) scripts.push_back(SessionKeys(seed, 150));
  std::size_t screens = 0;
  for (std::size_t i = 0; i < scripts.size(); ++i) {
    SCOPED_TRACE("script " + std::to_string(i));
    const Session russian(core::Language::kRussian, scripts[i]), english(core::Language::kEnglish, scripts[i]);
    const auto& ru = russian.result.screens;
    const auto& en = english.result.screens;
    ASSERT_EQ(en.size(), ru.size()) << "the same keys lead through as many screens";
    for (std::size_t k = 0; k < en.size(); ++k) {
      const std::string shown = ShownWords(en[k], data);
      if (core::HasCyrillic(shown)) {
        ADD_FAILURE() << "screen " << k << " shows Russian:\n" << core::Cp866ToUtf8(shown);
        break;
      }
      if (en[k].overflowing_texts > ru[k].overflowing_texts) {
        ADD_FAILURE() << "screen " << k << ": a text runs past the edge of its window\n" << ScreenText(en[k]);
        break;
      }
      const auto ru_broken = BrokenSides(ru[k]);
      for (const auto& at : BrokenSides(en[k]))
        if (!ru_broken.contains(at)) {
          ADD_FAILURE() << "screen " << k << ": a text crosses a frame at column " << at.first << ", row " << at.second
                        << "\n"
                        << ScreenText(en[k]);
          break;
        }
    }
    screens += en.size();
    // The English results file: ASCII with CR LF, the transistors' names aside.
    if (english.dir.Exists("Noname.res")) {
      std::string file = english.dir.Read("Noname.res");
      for (const std::string& word : data)
        for (std::size_t at; (at = file.find(word)) != std::string::npos;) file.erase(at, word.size());
      EXPECT_TRUE(std::all_of(file.begin(), file.end(), [](char c) { return c > 0 && c < 0x7F; }));
      std::size_t lf = 0, crlf = 0;
      for (std::size_t at = 0; at < file.size(); ++at)
        if (file[at] == '\n') ++lf, crlf += at > 0 && file[at - 1] == '\r';
      EXPECT_EQ(lf, crlf);
    }
  }
  EXPECT_GT(screens, 500u);
}

}  // namespace
