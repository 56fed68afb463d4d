// The red box that tells the user something went wrong and waits for Space.
#pragma once

#include <string>
#include <vector>

namespace tui {

// Lines (CP866) centred in a white-on-red framed box over the middle of the
// screen, with the Space prompt on row 25; returns when Space is pressed and
// leaves the screen as it was (row 25 excepted).
void ShowAlert(const std::vector<std::string>& lines);

}  // namespace tui
