// The full-screen help viewer with its colour marks.
#pragma once

#include <string>
#include <string_view>

namespace tui {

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
