// A report as the program writes it: lines of CP866 text, in two versions --
// the screen version shown in the pager and the file version appended to the
// results file.  Pure data: building a report never touches the screen or a file.
#pragma once

#include <string>
#include <vector>

namespace core {

// CP866 lines of text, without line ends.
using Lines = std::vector<std::string>;

// The two versions of one report.
struct Report {
  Lines screen;  // shown in the pager (through the scratch file work.tmp)
  Lines file;    // appended to the results file
};

}  // namespace core
