// The About box of the main menu.
#pragma once

namespace app {

// The About box, until Space.
void ShowAbout();

}  // namespace app
