// The two read-only viewers: the pager of reports and the results file, and
// the full-screen help viewer with its colour marks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tui {

// Shows a text file a page at a time in a framed blue window until Esc.  A
// file that cannot be opened shows "File not exits".  Lines are kept up to 255
// characters and shown up to the window's width (77 columns); the rest is cut.
// A file on disk is read by pages as they are shown, so that a page costs the
// same at any size of the file; where a read fails, the text ends there.
void ShowTextFile(const std::string& file_name, std::string_view title);

// Where the viewer reads a file's bytes.
class TextSource {
 public:
  virtual ~TextSource() = default;
  // Up to count bytes at offset: the number read, 0 at the end, or -1 and errno.
  virtual long ReadAt(std::uint64_t offset, char* buffer, std::size_t count) = 0;
};
// The same viewer over a file of `size` bytes read through source.
void ShowTextSource(TextSource& source, std::uint64_t size, std::string_view title);
// The same viewer over lines already in memory.
void ShowTextLines(const std::vector<std::string>& lines, std::string_view title);

// The full-screen help viewer over a help file, until Esc: its first 100 lines,
// each up to 90 characters, written from column 4 and cut at the screen's edge.
void ShowHelp(const std::string& file_name);

// Writes one help line with its colour marks at the cursor, then ends the row.
// A mark is "~", two digits of colour, one skipped character, the text and a
// closing "~" (an unclosed mark runs to the end; digits that are no number give
// colour 0); colour 99 is red on light grey, any other colour is on blue, and
// unmarked text is white on blue.  A line has at most ten parts: the tenth runs
// to the end of the line with any further marks shown as they stand.  Text past
// the window's right edge is cut, never wrapped.
void WriteMarkedLine(std::string_view line);

}  // namespace tui
