// The picture on the text screen itself: each cell shows two pixels of an
// 80x48 sampling of the picture as a CP866 half block in their colours.
#pragma once

#include <string_view>

#include "platform/graphics_presenter.h"

namespace platform {

// Rows the rendering takes; row 25 carries the caption.
inline constexpr int kTextPictureRows = 24;

// The colour a half cell shows for the 8x10 block of pixels whose top-left
// corner is (x, y): the commonest colour, unless another colour has at least
// 4 pixels there (a line, a curve, a letter), which is then shown instead
// (the commonest of those).
int SampleColour(const GraphicsScreen& screen, int x, int y);

// Draws the picture into rows 1-24 of text and the caption (CP866) on row 25,
// black on light grey, cut at 80 characters.
void RenderHalfBlocks(const GraphicsScreen& screen, ScreenBuffer& text, std::string_view caption);

// Shows the rendering until Space and puts the text screen back; false only
// without a text screen.
bool ShowAsText(const GraphicsScreen& screen, PresentContext& context);

}  // namespace platform
