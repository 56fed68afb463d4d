// The frequency-response plot of the filter: the selectivity of the response
// table as a curve over a gridded, labelled frame titled "ЧАСТОТНАЯ
// ХАРАКТЕРИСТИКА ФСС", saved as PCX and PNG pictures next to the results
// file and shown until Space.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "calc/filter/synthesis.h"
#include "platform/graphics_screen.h"

namespace calc::filter {

// The plot rectangle, inclusive corners.
inline constexpr int kPlotX1 = 30, kPlotY1 = 30, kPlotX2 = 600, kPlotY2 = 450;

// Switches to the graphics screen: cleared to black, drawing colour 15, solid
// lines of normal thickness.  The graphics screen always starts; showing it
// is left to the presenters.
platform::GraphicsScreen& StartGraphics();
// The graphics screen of the program (what the last plot drew).
platform::GraphicsScreen& GraphicsFrame();

// Draws the plot of points 1..count of table (table[0] is point 1) into the
// rectangle (x1, y1)-(x2, y2); does not wait.  A count beyond the table is
// taken as the table's size.  With fewer than two points, or equal
// frequencies or equal selectivities at the ends of the scale, the frame, grid
// and texts are drawn without the curve.
void PlotResponse(platform::GraphicsScreen& g, std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                  std::int16_t count, std::vector<ResponsePoint> table);

// The plot after the report: clears the text window, draws the plot, saves
// it as PCX and PNG (names after the results file), shows it until Space and
// tells in a red box about a picture that could not be written.  The caption
// names the pictures and, when netlist_name is not empty, the netlist written
// beside them.
void ShowResponsePlot(const std::vector<ResponsePoint>& table, int count, const std::string& results_file_name,
                      const std::string& netlist_name = "");

}  // namespace calc::filter
