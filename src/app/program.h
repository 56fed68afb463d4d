// Start-up, the main menu and its dispatch, the About box.
#pragma once

#include <string>
#include <vector>

namespace app {

// The program's main(): command line, terminal, RunProgram; the exit code.
int Main(int argc, char** argv);

// Start-up and the main loop on the attached console; returns the exit code
// when the user chooses " Выход ".
int RunProgram();

// Rows 1-24 shaded in cyan on black; leaves that window current.
void PaintBackground();
// The About box, until Space.
void ShowAbout();

// The nine items of the main menu, 24 characters each.
const std::vector<std::string>& MainMenuItems();

}  // namespace app
