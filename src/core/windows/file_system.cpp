// The file system seam (file_system.h) on Windows: identities from the
// volume serial number and the file index (the C library's st_ino is always
// 0 there), links as reparse points, devices as names of the device space.
// Names in the process's code page, as the C library's open takes them (the
// ANSI functions).
#include <windows.h>

#include <fcntl.h>
#include <stdlib.h>

#include <cerrno>

#include "core/file_system.h"

namespace core {

namespace {

// Every file the program opens is binary, as on Linux: the C library's text
// mode would write CR LF for each LF of a netlist or a picture, and CR CR LF
// for each line of a results file.  Set before main() in every program that
// has the file code (which always links this file).
const int kBinaryFiles = (_fmode = _O_BINARY);

int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_WRITE_PROTECT: return EROFS;
    case ERROR_NOT_SAME_DEVICE: return EXDEV;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_DIRECTORY: return ENOTDIR;
    default: return EIO;
  }
}

// The name's place in the device space (\\.\NUL, \\.\COM1, \\.\pipe\x),
// where the system puts the reserved names of devices wherever they stand.
NameKind DeviceKind(const std::string& path) {
  char full[MAX_PATH * 4];
  const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  if (length == 0 || length >= sizeof full) return NameKind::kMissing;
  const std::string name(full, length);
  if (name.rfind("\\\\.\\", 0) != 0) return NameKind::kMissing;  // not a device
  return _strnicmp(name.c_str() + 4, "pipe\\", 5) == 0 ? NameKind::kFifo : NameKind::kDevice;
}

FileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return FileIdentity{info.dwVolumeSerialNumber,
                      (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

}  // namespace

NameKind KindOfName(const std::string& path, int* errno_out) {
  if (const NameKind device = DeviceKind(path); device != NameKind::kMissing) return device;
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const int error = ErrnoOf(GetLastError());
    if (errno_out != nullptr) *errno_out = error;
    errno = error;
    return error == ENOENT ? NameKind::kMissing : NameKind::kUnknown;
  }
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return NameKind::kLink;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return NameKind::kFolder;
  if (attributes & FILE_ATTRIBUTE_DEVICE) return NameKind::kDevice;
  return NameKind::kRegular;
}

bool IdentityOfOpenFile(int fd, FileIdentity& identity) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  BY_HANDLE_FILE_INFORMATION info{};
  if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK ||
      !GetFileInformationByHandle(handle, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    errno = EINVAL;
    return false;
  }
  identity = IdentityOf(info);
  return true;
}

bool IdentityOfName(const std::string& path, FileIdentity& identity) {
  if (KindOfName(path) != NameKind::kRegular) return false;
  // Only the file's attributes are read; any other use of it goes on.
  const HANDLE handle =
      CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = ErrnoOf(GetLastError());
    return false;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileInformationByHandle(handle, &info) &&
                     (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
  CloseHandle(handle);
  if (known) identity = IdentityOf(info);
  return known;
}

int RenameReplacing(const std::string& from, const std::string& to) {
  // Windows's own rename keeps an existing file of the new name and fails.
  if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return 0;
  errno = ErrnoOf(GetLastError());
  return -1;
}

int RemoveName(const std::string& path) {
  if (DeleteFileA(path.c_str())) return 0;
  errno = ErrnoOf(GetLastError());
  return -1;
}

}  // namespace core
