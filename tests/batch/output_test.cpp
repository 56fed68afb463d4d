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

// Outputs taken one after another, small ones and ones of more than a piece
// (about a megabyte), some filling a piece to its end: their text in order.
TEST(OutputTake, TheTextsInTheirOrderAcrossPieces) {
  const std::size_t sizes[] = {100, (1 << 20) - 150, 100, 60, 3 << 19, 10, (1 << 20) + 1, 5000, 0, 7};
  Output whole;
  std::string expected;
  char mark = 'a';
  for (std::size_t size : sizes) {
    Output one;
    for (std::size_t i = 0; i < size; ++i) one.text() += static_cast<char>(mark + i % 7);
    one.Grew();
    for (std::size_t i = 0; i < size; ++i) expected += static_cast<char>(mark + i % 7);
    whole.Take(std::move(one));
    ++mark;
  }
  std::ostringstream out;
  whole.WriteTo(out);
  EXPECT_EQ(whole.Size(), expected.size());
  EXPECT_TRUE(out.str() == expected);
}

}  // namespace
}  // namespace batch
