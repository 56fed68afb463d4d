// The filter's response plot on the screen: drawn on the program's graphics
// screen, saved as PCX and PNG beside the results file and shown until Space.
#pragma once

#include <string>
#include <vector>

#include "calc/filter/synthesis.h"
#include "picture/graphics_screen.h"

namespace dialogue {

// Switches to the graphics screen: cleared to black, drawing colour 15, solid
// lines of normal thickness.  The graphics screen always starts; showing it
// is left to the presenters.
picture::GraphicsScreen& StartGraphics();
// The graphics screen of the program (what the last plot drew).
picture::GraphicsScreen& GraphicsFrame();

// The plot after the report: clears the text window, draws the plot, saves
// it as PCX and PNG (names after the results file), shows it until Space and
// tells in a red box about a picture that could not be written.  The caption
// names the pictures and, when netlist_name is not empty, the netlist written
// beside them.
void ShowResponsePlot(const std::vector<calc::filter::ResponsePoint>& table, int count,
                      const std::string& results_file_name, const std::string& netlist_name = "");

}  // namespace dialogue
