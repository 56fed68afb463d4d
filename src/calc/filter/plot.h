// The frequency-response plot of the filter: the selectivity of the response
// table as a curve over a gridded, labelled frame titled "ЧАСТОТНАЯ
// ХАРАКТЕРИСТИКА ФСС", drawn into a graphics screen.  Showing and saving it
// is the dialogue's (dialogue/plot_show.h); batch mode saves it as PNG.
#pragma once

#include <cstdint>
#include <vector>

#include "calc/filter/synthesis.h"
#include "core/messages.h"
#include "picture/graphics_screen.h"

namespace calc::filter {

// The plot rectangle, inclusive corners.
inline constexpr int kPlotX1 = 30, kPlotY1 = 30, kPlotX2 = 600, kPlotY2 = 450;

// Draws the plot of points 1..count of table (table[0] is point 1) into the
// rectangle (x1, y1)-(x2, y2); does not wait.  A count beyond the table is
// taken as the table's size.  With fewer than two points, or equal
// frequencies or equal selectivities at the ends of the scale, the frame, grid
// and texts are drawn without the curve.
void PlotResponse(picture::GraphicsScreen& g, std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                  std::int16_t count, std::vector<ResponsePoint> table,
                  core::Language language = core::Language::kRussian);

}  // namespace calc::filter
