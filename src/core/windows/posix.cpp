// The stand-ins of core/windows/posix.h that need the Windows API.
#include "core/windows/posix.h"

#include <windows.h>

namespace {
// Every file the program opens is binary, as on Linux: the C library's text
// mode would write CR LF for each LF of a netlist or a picture.  Set before
// main() in every program that has the file code.
const int kBinaryFiles = (_fmode = _O_BINARY);
}  // namespace

int RenameReplacing(const char* from, const char* to) {
  // The names in the process's code page, as the C library's open takes them.
  if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING)) return 0;
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: errno = ENOENT; break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: errno = EACCES; break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: errno = ENOSPC; break;
    case ERROR_WRITE_PROTECT: errno = EROFS; break;
    case ERROR_NOT_SAME_DEVICE: errno = EXDEV; break;
    default: errno = EIO; break;
  }
  return -1;
}
