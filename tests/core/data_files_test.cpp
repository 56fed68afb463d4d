#include "core/data_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/session.h"

namespace {

using namespace testing_support;

TEST(FindDataFile, CurrentFolderFirstThenTheInstalledFolder) {
  struct Case {
    const char* name;
    bool in_current;       // a file of that name in the current folder
    bool folder_in_current;// a folder of that name there instead
    bool installed;        // a file in the installed folder
    bool expect_installed;
  };
  const Case cases[] = {
      {"only here", true, false, false, false},
      {"here and installed: here wins", true, false, true, false},
      {"only installed", false, false, true, true},
      {"a folder here does not count", false, true, true, true},
      {"nowhere: the plain name, for the caller to report", false, false, false, false},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const auto installed = dir.path() / "share" / "tavik";
    std::filesystem::create_directories(installed);
    if (c.in_current) dir.Write("tavik.hlp", "here");
    if (c.folder_in_current) std::filesystem::create_directory(dir.path() / "tavik.hlp");
    if (c.installed) std::ofstream(installed / "tavik.hlp") << "installed";
    const std::string expected = c.expect_installed ? (installed / "tavik.hlp").string() : "tavik.hlp";
    EXPECT_EQ(core::FindDataFile("tavik.hlp", installed.string()), expected) << c.name;
    EXPECT_EQ(core::FindDataFile("tavik.hlp", installed.string() + "/"), expected) << c.name;
  }
}

// The shipped help text keeps the limits of the help viewer: at most 100
// lines of at most 90 characters, each ended by CR LF, every colour mark closed
// and of a known colour, at most ten parts a line, and its visible text within
// the 76 columns the viewer shows without cutting.
TEST(ShippedHelpFile, KeepsTheHelpViewerFormat) {
  std::ifstream in(TAVIK_SOURCE_DIR "/data/tavik.hlp", std::ios::binary);
  ASSERT_TRUE(in) << "data/tavik.hlp is missing";
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string bytes = buffer.str();
  ASSERT_FALSE(bytes.empty());
  ASSERT_TRUE(bytes.ends_with("\r\n"));

  std::vector<std::string> lines;
  for (std::size_t start = 0; start < bytes.size();) {
    const std::size_t end = bytes.find("\r\n", start);
    ASSERT_NE(end, std::string::npos);
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  EXPECT_LE(lines.size(), 100u);
  EXPECT_GE(lines.size(), 40u);  // a real help text, not a stub

  bool has_heading = false, has_key = false;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    const std::string where = "line " + std::to_string(n + 1);
    EXPECT_LE(line.size(), 90u) << where;
    EXPECT_EQ(line.find_first_of("\r\n\t"), std::string::npos) << where;
    std::size_t visible = 0, parts = 0, pos = 0;
    while (pos < line.size()) {
      const std::size_t tilde = line.find('~', pos);
      if (tilde != pos) {
        const std::size_t end = tilde == std::string::npos ? line.size() : tilde;
        visible += end - pos;
        ++parts;
        pos = end;
        continue;
      }
      // "~", two colour digits, one skipped blank, the text, "~".
      ASSERT_LE(pos + 4, line.size()) << where;
      const std::string digits = line.substr(pos + 1, 2);
      ASSERT_TRUE(std::isdigit(static_cast<unsigned char>(digits[0])) &&
                  std::isdigit(static_cast<unsigned char>(digits[1])))
          << where;
      const int colour = std::stoi(digits);
      EXPECT_TRUE(colour <= 15 || colour == 99) << where;
      EXPECT_NE(colour, 1) << where << ": blue on blue cannot be read";
      EXPECT_EQ(line[pos + 3], ' ') << where;
      const std::size_t close = line.find('~', pos + 4);
      ASSERT_NE(close, std::string::npos) << where << ": mark not closed";
      visible += close - (pos + 4);
      ++parts;
      has_heading = has_heading || colour == 99;
      has_key = has_key || colour == 14;
      pos = close + 1;
    }
    EXPECT_LE(parts, 10u) << where;
    EXPECT_LE(visible, 76u) << where;
  }
  EXPECT_TRUE(has_heading);
  EXPECT_TRUE(has_key);
}

}  // namespace
