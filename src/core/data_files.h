// Where the program finds its read-only data files (the help text, the
// transistor catalogues): the current folder first, as the program always
// did, then the folder the program was installed with.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace core {

// The path to open for the data file `name`: name itself when the current
// folder holds such a file, else the installed copy when there is one, else
// name again (so that the caller reports it as missing under its own name).
std::string FindDataFile(std::string_view name);
// The same with the installed folder given (for tests and other installations).
std::string FindDataFile(std::string_view name, std::string_view installed_dir);

// The folders FindDataFile looks in, in its order: the current folder (as an
// absolute path) and the installed folder, for a message that says where a
// missing file was looked for.
std::vector<std::string> DataFileFolders();
std::vector<std::string> DataFileFolders(std::string_view installed_dir);
// True when FindDataFile finds name in one of those folders.
bool DataFileFound(std::string_view name);

// The folder the data files are installed in: the environment's
// TAVIK_DATA_DIR when it names one, else the folder the program was built for
// (on Windows, the folder of the program itself).
std::string_view InstalledDataDir();

}  // namespace core
