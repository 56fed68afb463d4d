// The picture in the terminal as sixel graphics, encoded by libsixel, which
// is loaded only when a picture is shown.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics/presenter.h"

namespace platform {

// The picture scaled to width x height pixels (nearest pixel), one colour
// index a pixel, row by row.
std::vector<std::uint8_t> ScalePicture(const picture::GraphicsScreen& screen, int width, int height);

// The picture at width x height pixels as sixel data with the standard
// palette.  False, with the reason in error, when libsixel cannot be loaded
// or fails.
bool EncodeSixel(const picture::GraphicsScreen& screen, int width, int height, std::string& out,
                 std::string* error = nullptr);

// Shows the picture at area's pixel size until Space and redraws the text
// screen; false when libsixel or the terminal failed.
bool ShowWithSixel(const picture::GraphicsScreen& screen, PresentContext& context, const PictureArea& area);

}  // namespace platform
