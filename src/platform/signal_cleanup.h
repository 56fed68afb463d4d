// A file the program removes when a signal ends it: the scratch report while
// the pager shows it, so that a terminal closed or a Ctrl-C leaves no work.tmp
// behind.  The signal handlers of the terminal device call RemoveFileOnSignal.
#pragma once

namespace platform {

// Remembers the file that path names now (relative to the current folder), to
// be removed if a signal ends the program.  One file at a time: a new call
// replaces the one remembered.
void RegisterFileToRemoveOnSignal(const char* path);
// The file is the program's to handle again (it was erased or kept).
void ForgetFileToRemoveOnSignal();
// For signal handlers (async-signal-safe): removes the remembered file if the
// name still leads to that same file, never one put in its place.
void RemoveFileOnSignal();

}  // namespace platform
