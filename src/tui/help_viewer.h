// The full-screen help viewer with its colour marks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tui {

// The full-screen help viewer over a help file, until Esc: its first 100 lines,
// each up to 90 characters, written from column 4 and cut at the screen's edge.
// A help file that is not there is said in a red box over the empty page
// (where it was looked for); Esc leaves as ever.
void ShowHelp(const std::string& file_name);

// The red box's lines for a data file (the help, a catalogue) that is found in
// none of the folders the program looks in (CP866): what (CP866, "Файл помощи
// не найден"), the file's name, the folders, and the consequence when given.
std::vector<std::string> MissingDataFileLines(std::string_view what, std::string_view file_name,
                                              std::string_view consequence = {});

// Writes one help line with its colour marks at the cursor, then ends the row.
// A mark is "~", two digits of colour, one skipped character, the text and a
// closing "~" (an unclosed mark runs to the end; digits that are no number give
// colour 0); colour 99 is red on light grey, any other colour is on blue, and
// unmarked text is white on blue.  A line has at most ten parts: the tenth runs
// to the end of the line with any further marks shown as they stand.  Text past
// the window's right edge is cut, never wrapped.
void WriteMarkedLine(std::string_view line);

}  // namespace tui
