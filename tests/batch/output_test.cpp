// A report's CP866 lines as batch mode writes them in UTF-8: every byte as
// the screen shows it, control bytes as their glyphs, through lines longer
// than the piece the text is made in.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "batch/calculations.h"
#include "batch/output.h"
#include "core/cp866.h"

namespace batch {
namespace {

std::string Shown(const Outcome& o) {
  Output output;
  AppendText(output, o, false);
  std::ostringstream out;
  output.WriteTo(out);
  return out.str();
}

TEST(AppendText, EveryByteOfALineAsTheScreenShowsIt) {
  // Every CP866 byte but the line end, in runs of plain ASCII and of bytes
  // that take two or three UTF-8 bytes, over several pieces.
  std::string every;
  for (int code = 1; code < 256; ++code) every += static_cast<char>(code);
  const std::string lines[] = {"", "plain ASCII", every, every + every + every, std::string(1000, 'x') + every};
  Outcome o;
  std::string expected;
  for (const std::string& line : lines) {
    o.report.push_back(line);
    for (char c : line) core::AppendUtf8(expected, core::Cp866Glyph(static_cast<std::uint8_t>(c)));
    expected += '\n';
  }
  EXPECT_EQ(Shown(o), expected);
}

}  // namespace
}  // namespace batch
