// Batch mode: the program's calculations run from a JSON document on the
// command line, without a terminal.  Reports go to standard output as the
// results file has them (in UTF-8, or in CP866 with CR LF), or every computed
// quantity as JSON, the filter's response table as CSV, a Y-parameter sweep
// as a Touchstone file; the filter's plot can be saved as a picture.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace batch {

// Exit codes: done; a document, value or calculation that cannot be run
// (told on standard error, nothing on standard output); a usage error.
inline constexpr int kDone = 0;
inline constexpr int kDocumentFailed = 1;
inline constexpr int kUsageError = 2;

// `tavik batch ...`: argv[0] is "batch", the options and the document follow.
int RunBatch(int argc, char** argv);

// The same with the arguments after "batch" and the streams given; in is
// read for the document "-".
int RunBatch(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace batch
