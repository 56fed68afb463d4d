// The results file of the run and the report protocol every calculation uses.
//
// A report comes in two versions, as lines of CP866 text: the screen version
// goes to the scratch file work.tmp, is shown in the pager and erased; the file
// version is appended to the results file.  Every file failure is shown to the
// user in a red box with the file name and the reason, and nothing is lost: a
// report that cannot go to work.tmp is shown from memory and still appended.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/report.h"
#include "core/text_file.h"

namespace shell {

using Lines = core::Lines;

struct RunState {
  // The results file as the file system names it: the base name typed at
  // registration + ".res", its CP866 letters in UTF-8 (so that "отчет" gives
  // the file отчет.res), relative to the current folder unless a path was typed.
  // Open it under this name; ShowFileError shows it in CP866.
  std::string ReportFileName;
  // The results file registration started: while ReportFileName is this
  // name, every append goes into that very file and no other (not one put in
  // its place, not through a link).
  std::string RegisteredFileName;
  core::FileIdentity RegisteredFile;
  core::HeldFile RegisteredFileHeld;  // so that no other file can take its inode
};
RunState& Run();

// The pager's title for every report and for the results file.
std::string_view ResultsTitle();

// The scratch file's name, in the current folder.
inline constexpr std::string_view kScratchFileName = "work.tmp";

// Usual order: work.tmp written, the file version appended, then work.tmp
// shown and erased -- a report the user has seen is in the results file, even
// when the terminal is closed while the pager shows it.
void PublishReport(const Lines& screen_version, const Lines& file_version);

// The steps of the protocol.  The scratch report owns work.tmp and the
// descriptor it holds: however the call that made it ends (an exception out of
// a red box included), work.tmp is erased if it is still ours and the
// descriptor closed.
struct ScratchReport {
  ScratchReport() = default;
  ~ScratchReport();
  ScratchReport(const ScratchReport&) = delete;
  ScratchReport& operator=(const ScratchReport&) = delete;

  Lines lines;              // the screen version; shown from memory when work.tmp failed
  bool on_disk = false;     // work.tmp was created by us and holds the lines
  int held = -1;            // kept open while shown: tells our file from one put in its place
};
// Creates work.tmp safely (a symbolic link or somebody else's file of that name
// is left alone) and writes the screen version into it.  On failure nothing of
// ours stays on disk and the report can still be shown from memory.
std::optional<core::FileFailure> OpenScratchReport(ScratchReport& scratch, const Lines& screen_version);
// Shows the report in the pager: work.tmp when it was written, else the lines
// from memory; then erases work.tmp if it is still the file we created.
void ShowScratchReport(ScratchReport& scratch);
// Appends the file version to the results file; the reason of a failure
// (also when the file registration made was removed or replaced meanwhile).
std::optional<std::string> AppendToResultsFile(const Lines& file_version);

// Tells the user that a file operation failed and waits for Space: the action,
// the file name (as the file system names it; shown in CP866), the reason and,
// when given, what the program does about it.
void ShowFileError(std::string_view action, std::string_view file_name, std::string_view reason,
                   std::string_view consequence = {});

// The file's name as the screen shows it: UTF-8 turned into CP866, characters
// without a CP866 form shown as "?".
std::string DisplayFileName(std::string_view file_name);

}  // namespace shell
