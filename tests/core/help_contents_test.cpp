// The shipped help text speaks of the whole program, not only of its menu:
// batch mode, the files the filter calculation leaves beside the results
// file, and the environment variables a user may set.  The English help has
// the sections of the Russian one, in ASCII with CR LF.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "core/cp866.h"

namespace {

std::string Shipped(const char* name) {
  std::ifstream in(std::string(TAVIK_SOURCE_DIR "/data/") + name, std::ios::binary);
  EXPECT_TRUE(in) << name << " is missing";
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(ShippedHelpFile, NamesBatchModeTheFilterFilesAndTheEnvironment) {
  const std::string text = core::Cp866ToUtf8(Shipped("tavik.hlp"));
  for (const char* name : {"tavik batch", "tavik batch --fields", "JSON", "--plot", "Noname.pcx", "Noname.png",
                           "Noname.cir", "SPICE", "TAVIK_GRAPHICS", "kitty, sixel, sdl или text", "TAVIK_PRINTER"})
    EXPECT_NE(text.find(name), std::string::npos) << name;
}

TEST(ShippedHelpFile, TheEnglishHelpHasEverySectionInAsciiWithCrLf) {
  const std::string russian = Shipped("tavik.hlp"), english = Shipped("tavik.en.hlp");
  EXPECT_EQ(Count(english, "~99"), Count(russian, "~99"));
  EXPECT_TRUE(std::all_of(english.begin(), english.end(),
                          [](char c) { return (c >= 0x20 && c < 0x7F) || c == '\r' || c == '\n'; }));
  EXPECT_EQ(Count(english, "\n"), Count(english, "\r\n"));
  for (const char* name :
       {"tavik batch", "tavik batch --fields", "JSON", "--plot", "Noname.pcx", "Noname.png", "Noname.cir", "SPICE",
        "TAVIK_GRAPHICS", "kitty, sixel, sdl or text", "TAVIK_PRINTER", "TAVIK_LANG", "--lang"})
    EXPECT_NE(english.find(name), std::string::npos) << name;
}

}  // namespace
