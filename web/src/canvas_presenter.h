// The response plot on the page's canvas, pixel for pixel: the 640x480
// picture in the 16 standard colours, in place of the text screen until Space
// (or a click on the picture).
#pragma once

#include "platform/graphics/presenter.h"

#include <vector>

namespace platform {

// The picture as RGBA bytes in the standard palette, row by row.
std::vector<unsigned char> RgbaPixels(const picture::GraphicsScreen& screen);

// False where there is no page (the node build of batch mode).
bool ShowOnCanvas(const picture::GraphicsScreen& screen, PresentContext& context);

}  // namespace platform
