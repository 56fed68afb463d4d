// What the file code asks of the file system beyond opening, reading and
// writing a descriptor: what a name leads to, which file an open descriptor
// or a name is, a rename over an existing name, removing a name.  One POSIX
// implementation (file_system_posix.cpp) and one of Windows
// (windows/file_system.cpp), so that the text files' refusals and checks
// (text_file.h) mean the same on both.  Names are in the process's code
// page, as the C library's open takes them (UTF-8 on Linux and, by the
// program's manifest, on Windows).
#pragma once

#include <string>

namespace core {

// A file as the file system tells it apart from any other: it is still "the
// same file" while the name leads to this device and inode (on Windows: this
// volume's serial number and this file index).
struct FileIdentity {
  unsigned long long device = 0;
  unsigned long long inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// What a name leads to now, without following a symbolic link at its end.
enum class NameKind { kMissing, kRegular, kLink, kFolder, kFifo, kDevice, kOther, kUnknown };

// kUnknown when the name cannot be looked at (errno_out, when given, tells
// why).  On Windows a reparse point (a symbolic link, a junction) is a link,
// and a name of the device space (NUL, CON, COM1, a named pipe) a device or
// a FIFO.
NameKind KindOfName(const std::string& path, int* errno_out = nullptr);

// The identity of the regular file open as fd; false (errno set) when it
// cannot be told or fd is no regular file.
bool IdentityOfOpenFile(int fd, FileIdentity& identity);
// The identity of the regular file path names now (a link at its end is not
// followed: it is no regular file); false when there is none.
bool IdentityOfName(const std::string& path, FileIdentity& identity);

// Renames from over to, replacing a file of that name as POSIX's rename
// does (and a symbolic link itself, never what it leads to): 0, or -1 with
// errno.
int RenameReplacing(const std::string& from, const std::string& to);

// Removes the name of a file that is no longer open in this program (on
// Windows an open file cannot be removed): 0, or -1 with errno.
int RemoveName(const std::string& path);

}  // namespace core
