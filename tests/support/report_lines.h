// Test support: the lines of a report, a results file and a catalogue as the
// tests compare them.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/cp866.h"
#include "core/report.h"
#include "core/text_file.h"

namespace testing_support {

// CP866 lines (a report's screen or file version) as UTF-8, to compare with
// the text a test spells out.
inline std::vector<std::string> Utf8(const core::Lines& cp866) {
  std::vector<std::string> out;
  for (const auto& line : cp866) out.push_back(core::Cp866ToUtf8(line));
  return out;
}

// The bytes lines make in a results file (or work.tmp): each ends with CR LF.
inline std::string ReportBytes(const core::Lines& lines) {
  std::string bytes;
  for (const auto& line : lines) core::AppendLine(bytes, line);
  return bytes;
}

// A catalogue's text (UTF-8 lines) as the CP866 file with CR LF.
inline std::string CatalogueBytes(const std::vector<std::string>& utf8) {
  std::string bytes;
  for (const auto& line : utf8) bytes += core::Utf8ToCp866(line) + "\r\n";
  return bytes;
}

// A file's bytes; "" when it cannot be read.
inline std::string FileBytes(const std::string& path) {
  std::string out;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
    std::fclose(f);
  }
  return out;
}

// Line by line, so that a failure names the line; `what` says which version.
inline void ExpectLines(const std::vector<std::string>& actual, const std::vector<std::string>& expected,
                        const char* what = "") {
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(actual[i], expected[i]) << what << (*what ? " " : "") << "line " << i + 1;
}

}  // namespace testing_support
