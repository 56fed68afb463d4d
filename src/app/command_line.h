// The program's main(): the command line (--help, --version, batch) and the
// program on the terminal.
#pragma once

#include <functional>
#include <memory>

#include "platform/console_device.h"

namespace app {

// Opens the console the program runs on (the edition's: the terminal
// device); throws std::runtime_error with a plain message where there is
// none.
using OpenConsole = std::function<std::unique_ptr<platform::ConsoleDevice>()>;

// Runs what the command line asks for, the program itself on the console
// open_console gives; the exit code.
int Main(int argc, char** argv, const OpenConsole& open_console);

}  // namespace app
