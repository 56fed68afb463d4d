/*
 * Exercises loading a shared library at run time, looking up functions by name and reporting
 * failures, with zlib as the real library. Failures are read back from the SharedLibrary object,
 * and LoadOnFirstUse keeps one bound object per run.
 */
#include "core/shared_library.h"

#include <gtest/gtest.h>

#include <zlib.h>

namespace core {
namespace {

TEST(SharedLibrary, SaysWhyALibraryIsNotThere) {
  SharedLibrary library("libtavik-no-such-library.so.7");
  EXPECT_FALSE(library.loaded());
  EXPECT_NE(library.load_error().find("libtavik-no-such-library.so.7"), std::string::npos) << library.load_error();
  // Starts as a non-null junk pointer, so the null check below proves that a failed Resolve clears
  // it.
  int (*function)() = reinterpret_cast<int (*)()>(1);
  EXPECT_FALSE(library.Resolve("anything", function));
  EXPECT_EQ(function, nullptr);
}

// zlib is on every machine that builds the program (the kitty picture uses it).
TEST(SharedLibrary, ResolvesFunctionsAndNamesTheFirstMissingOne) {
  SharedLibrary library("libz.so.1");
  ASSERT_TRUE(library.loaded()) << library.load_error();
  EXPECT_TRUE(library.load_error().empty());
  decltype(&::zlibVersion) version = nullptr;
  ASSERT_TRUE(library.Resolve("zlibVersion", version));
  // Calling through the pointer shows it has the right address; the installed zlib must match the
  // header's version.
  EXPECT_STREQ(version(), ZLIB_VERSION);
  EXPECT_TRUE(library.missing().empty());

  void (*absent)() = nullptr;
  EXPECT_FALSE(library.Resolve("tavik_absent_first", absent));
  EXPECT_FALSE(library.Resolve("tavik_absent_second", absent));
  EXPECT_EQ(library.missing(), "tavik_absent_first");
}

struct Zlib {
  // Counts Bind calls, so a second binding would show.
  int binds = 0;
  decltype(&::zlibVersion) version = nullptr;
  void Bind(SharedLibrary& library) {
    ++binds;
    library.Resolve("zlibVersion", version);
  }
};

TEST(SharedLibrary, LoadsAndBindsOnceForTheWholeRun) {
  const Zlib& first = LoadOnFirstUse<Zlib>("libz.so.1");
  const Zlib& again = LoadOnFirstUse<Zlib>("libz.so.1");
  EXPECT_EQ(&first, &again);
  EXPECT_EQ(first.binds, 1);
  ASSERT_NE(first.version, nullptr);
}

}  // namespace
}  // namespace core
