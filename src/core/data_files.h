// Where the program finds its read-only data files (the help text, the
// transistor catalogues): the current folder first, as the program always
// did, then the folder the program was installed with.
#pragma once

#include <string>
#include <string_view>

namespace core {

// The path to open for the data file `name`: name itself when the current
// folder holds such a file, else the installed copy when there is one, else
// name again (so that the caller reports it as missing under its own name).
std::string FindDataFile(std::string_view name);
// The same with the installed folder given (for tests and other installations).
std::string FindDataFile(std::string_view name, std::string_view installed_dir);

// The folder the data files are installed in.
std::string_view InstalledDataDir();

}  // namespace core
