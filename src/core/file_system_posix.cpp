// The file system seam (file_system.h) on POSIX.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "core/file_system.h"

namespace core {

namespace {

// An inode number is unique only within its device, so both go into the identity.
FileIdentity IdentityOf(const struct stat& st) {
  return FileIdentity{static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
}

}  // namespace

NameKind KindOfName(const std::string& path, int* errno_out) {
  struct stat st {};
  // lstat does not follow a link, so a link is reported as kLink even when its target is gone.
  if (::lstat(path.c_str(), &st) == 0) {
    if (S_ISREG(st.st_mode)) return NameKind::kRegular;
    if (S_ISLNK(st.st_mode)) return NameKind::kLink;
    if (S_ISDIR(st.st_mode)) return NameKind::kFolder;
    if (S_ISFIFO(st.st_mode)) return NameKind::kFifo;
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return NameKind::kDevice;
    return NameKind::kOther;
  }
  if (errno_out != nullptr) *errno_out = errno;
  // Only ENOENT counts as missing; a failure such as EACCES leaves the kind unknown, since the
  // name may still exist.
  return errno == ENOENT ? NameKind::kMissing : NameKind::kUnknown;
}

bool IdentityOfOpenFile(int fd, FileIdentity& identity) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  if (!S_ISREG(st.st_mode)) {
    // fstat has succeeded here and left no error, so errno is set by hand to give the caller a
    // reason.
    errno = EINVAL;
    return false;
  }
  identity = IdentityOf(st);
  return true;
}

bool IdentityOfName(const std::string& path, FileIdentity& identity) {
  struct stat st {};
  // A link fails even when it leads to a regular file, and identity then keeps its old value.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  identity = IdentityOf(st);
  return true;
}

int RenameReplacing(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()); }

int RemoveName(const std::string& path) { return ::unlink(path.c_str()); }

}  // namespace core
