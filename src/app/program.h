// The program on a console: start-up, the main menu and what each of its items runs.
#pragma once

#include <string>
#include <vector>

namespace app {

// Start-up and the main loop on the attached console; returns the exit code
// when the user chooses " Выход ".
int RunProgram();

// Rows 1-24 shaded in cyan on black; leaves that window current.
void PaintBackground();

// The nine items of the main menu, 24 characters each.
const std::vector<std::string>& MainMenuItems();

}  // namespace app
