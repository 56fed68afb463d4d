// Registration at start-up: the user's name and group and the results file
// that every report of the run is appended to.
#pragma once

#include <string>
#include <string_view>

#include "shell/report.h"

namespace shell {

// The registration form; starts the results file with its header and sets
// Run().ReportFileName.  When a file of that name is there, a box asks whether
// to keep it and add this session at its end (Enter), replace it, or give
// another name.  A name that is a link, a FIFO, a device or a folder, a name
// longer than the field, or a file that cannot be written is reported in a
// red box and the name asked again; nothing is left behind by a failure.
void RegisterUser();

// The five header lines of the results file (CP866) for a name and a group.
Lines ResultsHeader(std::string_view name, std::string_view group);

// The results file's name for the base name typed at registration (CP866):
// the base name unchanged, an extension or a path included, followed by ".res",
// in the letters of the file system.
std::string ResultsFileName(std::string_view typed_base);

// A file beside the results file: its name with the last three characters
// (characters, not bytes) replaced by extension -- "Noname.res" gives
// "Noname.pcx" for the plot's picture and "Noname.cir" for the netlist.
std::string FileBesideResults(std::string_view results_file_name, std::string_view extension);

}  // namespace shell
