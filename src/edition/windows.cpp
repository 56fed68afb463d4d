// The Windows edition: batch mode and the command line of the Linux program.
// The program on a console answers with a message until the Windows console
// device exists.  Arguments arrive in UTF-8 (the manifest makes it the
// process's code page), and batch mode runs on the machine's threads as on
// Linux.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <stdexcept>

#include "app/command_line.h"

int main(int argc, char** argv) {
  // The standard streams carry bytes as they are (a document in, reports,
  // JSON, CSV out), as on Linux; every other file is binary by the start-up
  // object the program is linked with.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  return app::Main(argc, argv, []() -> std::unique_ptr<platform::ConsoleDevice> {
    throw std::runtime_error(
        "this Windows build runs batch mode only, the program on the console is not there yet:\n"
        "  tavik batch [--cp866 | --json | --csv] [--plot FILE] DOCUMENT\n"
        "  (tavik batch --help tells the options)");
  });
}
