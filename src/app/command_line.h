// The program's main(): the command line (--help, --version, batch) and the
// program on the terminal.
#pragma once

namespace app {

// Runs what the command line asks for; the exit code.
int Main(int argc, char** argv);

}  // namespace app
