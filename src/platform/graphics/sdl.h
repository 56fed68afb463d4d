// The picture in a 640x480 window titled with the program's name, through
// SDL2, which is loaded only when a picture is shown.  Space in the window or
// in the terminal ends it, and so does closing the window.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/graphics/presenter.h"

namespace platform {

// While the window is open the text screen shows only this line (CP866),
// in the middle row, and the caption on row 25 as the text rendering has it.
inline constexpr int kWindowNoteRow = 12;
std::string WindowNote();

// Shows the picture in a window until Space.  Only a real display driver is
// taken unless any_driver (the user named SDL's driver); false, with the
// reason in error, when SDL cannot be loaded or cannot open the window.
// on_shown, for tests, gets the window's pixels once the picture is in it.
bool ShowInWindow(const picture::GraphicsScreen& screen, PresentContext& context, bool any_driver,
                  std::string* error = nullptr,
                  const std::function<void(const std::vector<picture::Rgb>&)>& on_shown = {});

}  // namespace platform
