// The picture in the terminal through the kitty graphics protocol: the PNG
// file already written (or, without one, the RGB pixels zlib-compressed), in
// base64 chunks, placed at the top-left cell and scaled by the terminal to
// the picture area.
#pragma once

#include <string>
#include <string_view>

#include "platform/graphics/presenter.h"

namespace platform {

// The image id the plot uses.
inline constexpr unsigned kKittyImageId = 6400;

std::string Base64(std::string_view bytes);

// The sequences that transmit and show the picture over area.columns x
// area.rows cells at the cursor, without replies and without moving the
// cursor; empty when compressing failed.
std::string KittyImageSequence(const picture::GraphicsScreen& screen, const PictureArea& area, unsigned id);
// The same for a PNG picture (f=100), sent as it is; empty for no bytes.
std::string KittyPngSequence(std::string_view png, const PictureArea& area, unsigned id);
// Removes the image and frees its data.
std::string KittyDeleteSequence(unsigned id);

// Shows the picture until Space, then removes it and redraws the text screen;
// false when the terminal could not be written to (the text screen is
// redrawn then too).
bool ShowWithKitty(const picture::GraphicsScreen& screen, PresentContext& context, const PictureArea& area);

}  // namespace platform
