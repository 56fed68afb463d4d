// The shipped help text speaks of the whole program, not only of its menu:
// batch mode, the files the filter calculation leaves beside the results
// file, and the environment variables a user may set.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/cp866.h"

namespace {

TEST(ShippedHelpFile, NamesBatchModeTheFilterFilesAndTheEnvironment) {
  std::ifstream in(TAVIK_SOURCE_DIR "/data/tavik.hlp", std::ios::binary);
  ASSERT_TRUE(in) << "data/tavik.hlp is missing";
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string text = core::Cp866ToUtf8(buffer.str());
  for (const char* name : {"tavik batch", "tavik batch --fields", "JSON", "--plot", "Noname.pcx", "Noname.png",
                           "Noname.cir", "SPICE", "TAVIK_GRAPHICS", "kitty, sixel, sdl или text", "TAVIK_PRINTER"})
    EXPECT_NE(text.find(name), std::string::npos) << name;
}

}  // namespace
