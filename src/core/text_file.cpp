#include "core/text_file.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/cp866.h"
#include "core/messages.h"
#include "core/write_all.h"

namespace core {

std::optional<std::vector<std::string>> ReadTextLines(const std::string& path, ReadError on_error,
                                                      std::string* reason) {
  std::string why;
  const int fd = OpenRegularForReading(path, why);
  if (fd < 0) {
    if (reason != nullptr) *reason = why;
    return std::nullopt;
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && static_cast<std::uint64_t>(st.st_size) > kMaxTextFileBytes) {
    ::close(fd);
    if (reason != nullptr) *reason = DescribeTooLarge();
    errno = EFBIG;
    return std::nullopt;
  }
  auto lines = ReadTextLines(fd, on_error);
  const int read_errno = errno;
  ::close(fd);
  if (!lines && reason != nullptr) *reason = read_errno == EFBIG ? DescribeTooLarge() : DescribeError(read_errno);
  errno = read_errno;
  return lines;
}

std::optional<std::vector<std::string>> ReadTextLines(int fd, ReadError on_error) {
  // Split as it comes, so that the file is never held twice.
  std::vector<std::string> lines;
  std::string line;
  bool in_line = false;   // a line has begun and not yet ended
  bool after_cr = false;  // an LF now ends nothing: it belongs to the CR before
  std::uint64_t total = 0;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      total += static_cast<std::uint64_t>(n);
      if (total > kMaxTextFileBytes) {
        errno = EFBIG;
        return std::nullopt;
      }
      for (const char* c = buffer; c != buffer + n; ++c) {
        if (after_cr) {
          after_cr = false;
          if (*c == '\n') continue;
        }
        if (*c == '\n' || *c == '\r') {
          lines.push_back(std::move(line));
          line.clear();
          in_line = false;
          after_cr = *c == '\r';
        } else {
          line.push_back(*c);
          in_line = true;
        }
      }
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      // A folder fails at once; a failing disk or a lost network share may
      // fail part of the way through.
      if (total == 0 || on_error == ReadError::kFails) return std::nullopt;
      break;
    }
  }
  if (in_line) lines.push_back(std::move(line));
  return lines;
}

std::string DescribeTooLarge() {
  return Format(Msg::kFileTooLarge, ChosenLanguage(), {std::to_string(kMaxTextFileBytes >> 20)});
}

std::vector<std::string> SplitTextLines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0, i = 0;
  while (i < bytes.size()) {
    char c = bytes[i];
    if (c != '\n' && c != '\r') {
      ++i;
      continue;
    }
    lines.emplace_back(bytes.substr(start, i - start));
    i += (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ? 2 : 1;
    start = i;
  }
  if (start < bytes.size()) lines.emplace_back(bytes.substr(start));
  return lines;
}

void AppendLine(std::string& out, std::string_view line) {
  out += line;
  out += "\r\n";
}

namespace {

// After an append that failed part of the way (a full disk, a file-size
// limit): the file is cut back to its length before it, so that no half of
// what was appended stays.  The words to add to the reason: what became of it.
std::string TakeBackAppend(int fd, off_t old_length) {
  if (old_length >= 0 && ::ftruncate(fd, old_length) == 0) return std::string(Text(Msg::kFileAppendTakenBack));
  return std::string(Text(Msg::kFileAppendLeftOver));
}

}  // namespace

namespace {

FileIdentity IdentityOf(const struct stat& st) {
  return FileIdentity{static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
}

NameKind KindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return NameKind::kRegular;
  if (S_ISLNK(mode)) return NameKind::kLink;
  if (S_ISDIR(mode)) return NameKind::kFolder;
  if (S_ISFIFO(mode)) return NameKind::kFifo;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return NameKind::kDevice;
  return NameKind::kOther;
}

// Writes all bytes; false with errno set when a write fails (EIO for one that
// makes no progress).  done tells how far it got.
bool WriteAllBytes(int fd, std::string_view bytes, std::size_t& done) {
  const int error = WriteAll(fd, bytes, {}, &done);
  if (error == 0) return true;
  errno = error == kWroteNothing ? EIO : error;
  return false;
}

// close reports errors of delayed writes (network file systems, full disks).
// After EINTR the descriptor is gone on Linux and the data was handed over.
bool CloseWritten(int fd) { return ::close(fd) == 0 || errno == EINTR; }

// Removes path only while it is still the file we made.
void RemoveIfOurs(const std::string& path, const FileIdentity& ours) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && IdentityOf(st) == ours) ::unlink(path.c_str());
}

}  // namespace

HeldFile::~HeldFile() {
  if (fd_ >= 0) ::close(fd_);
}

HeldFile::HeldFile(HeldFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

HeldFile& HeldFile::operator=(HeldFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

HeldFile HeldFile::Hold(const std::string& path, const FileIdentity& identity) {
  HeldFile held;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return held;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && IdentityOf(st) == identity)
    held.fd_ = fd;
  else
    ::close(fd);
  return held;
}

NameKind KindOfName(const std::string& path, int* errno_out) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) return KindOfMode(st.st_mode);
  if (errno_out != nullptr) *errno_out = errno;
  return errno == ENOENT ? NameKind::kMissing : NameKind::kUnknown;
}

std::string DescribeKind(NameKind kind) {
  switch (kind) {
    case NameKind::kLink: return std::string(Text(Msg::kFileIsLink));
    case NameKind::kFolder: return DescribeError(EISDIR);
    case NameKind::kFifo: return std::string(Text(Msg::kFileIsFifo));
    case NameKind::kDevice: return std::string(Text(Msg::kFileIsDevice));
    case NameKind::kOther: return std::string(Text(Msg::kFileIsOther));
    case NameKind::kMissing:
    case NameKind::kRegular:
    case NameKind::kUnknown: break;
  }
  return {};
}

int OpenRegularForReading(const std::string& path, std::string& reason) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    reason = DescribeError(errno);
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int error = errno;
    const bool looked = ::fstat(fd, &st) == 0;
    reason = looked ? DescribeKind(KindOfMode(st.st_mode)) : DescribeError(error);
    ::close(fd);
    errno = !looked ? error : S_ISDIR(st.st_mode) ? EISDIR : 0;
    return -1;
  }
  // Reads of a regular file do not wait anyway; blocking mode as usual.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

int OpenRegularForWriting(const std::string& path, bool create, bool exclusive, bool append, std::string& reason) {
  // Something that is not a file is not even opened: opening a device can
  // act on it, and a FIFO would wait for a reader.
  if (const NameKind kind = KindOfName(path); kind != NameKind::kMissing && kind != NameKind::kRegular &&
                                              kind != NameKind::kUnknown && !(exclusive && create)) {
    reason = DescribeKind(kind);
    return -1;
  }
  int flags = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  if (create) flags |= O_CREAT;
  if (create && exclusive) flags |= O_EXCL;
  if (append) flags |= O_APPEND;
  const int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) {
    const int error = errno;
    // Put there since we looked: say what it is.
    const NameKind kind = KindOfName(path);
    if ((error == ELOOP || error == ENXIO || error == EISDIR || error == EEXIST) && !DescribeKind(kind).empty())
      reason = DescribeKind(kind);
    else if (error == EEXIST)
      reason = std::string(Text(Msg::kFileExists));
    else
      reason = DescribeError(error);
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    reason = ::fstat(fd, &st) == 0 ? DescribeKind(KindOfMode(st.st_mode)) : DescribeError(errno);
    ::close(fd);
    return -1;
  }
  // Writes to a regular file do not wait anyway; blocking mode as usual.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

std::optional<std::string> CreateFileBytes(const std::string& path, std::string_view bytes, FileIdentity* identity) {
  std::string reason;
  const int fd = OpenRegularForWriting(path, /*create=*/true, /*exclusive=*/true, /*append=*/false, reason);
  if (fd < 0) return reason;
  struct stat st {};
  ::fstat(fd, &st);
  const FileIdentity ours = IdentityOf(st);
  std::size_t done = 0;
  int error = 0;
  if (!WriteAllBytes(fd, bytes, done)) {
    error = errno;
    ::close(fd);
  } else if (!CloseWritten(fd)) {
    error = errno;
  }
  if (error != 0) {
    RemoveIfOurs(path, ours);  // no empty or half-written file stays
    return DescribeError(error);
  }
  if (identity != nullptr) *identity = ours;
  return std::nullopt;
}

int CreateTemporaryBeside(const std::string& path, std::string& temp_path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto stamp = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".tavik-%d-%u-%llx.tmp", static_cast<int>(::getpid()), ++counter,
                  stamp & 0xFFFFFFull);
    temp_path = folder + suffix;
    const int fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

std::optional<std::string> RenameOver(const std::string& temp_path, const std::string& path) {
  const NameKind kind = KindOfName(path);
  if (kind != NameKind::kMissing && kind != NameKind::kRegular && kind != NameKind::kLink &&
      kind != NameKind::kUnknown) {
    ::unlink(temp_path.c_str());
    return DescribeKind(kind);
  }
  // rename replaces a symbolic link itself, never the file it leads to.
#if defined(_WIN32)
  if (RenameReplacing(temp_path.c_str(), path.c_str()) != 0) {
#else
  if (::rename(temp_path.c_str(), path.c_str()) != 0) {
#endif
    const int error = errno;
    ::unlink(temp_path.c_str());
    return DescribeError(error);
  }
  return std::nullopt;
}

std::optional<std::string> ReplaceFileBytes(const std::string& path, std::string_view bytes, FileIdentity* identity) {
  const NameKind kind = KindOfName(path);
  if (kind != NameKind::kMissing && kind != NameKind::kRegular && kind != NameKind::kUnknown)
    return DescribeKind(kind);
  std::string temp;
  const int fd = CreateTemporaryBeside(path, temp);
  if (fd < 0) return DescribeError(errno);
  struct stat st {};
  ::fstat(fd, &st);
  std::size_t done = 0;
  int error = 0;
  if (!WriteAllBytes(fd, bytes, done)) {
    error = errno;
    ::close(fd);
  } else if (!CloseWritten(fd)) {
    error = errno;
  }
  if (error != 0) {
    ::unlink(temp.c_str());  // the old file stays as it was
    return DescribeError(error);
  }
  if (auto reason = RenameOver(temp, path)) return reason;
  if (identity != nullptr) *identity = IdentityOf(st);
  return std::nullopt;
}

std::optional<std::string> AppendFileBytes(const std::string& path, std::string_view bytes,
                                           const FileIdentity* expected, FileIdentity* identity) {
  std::string reason;
  // The file registration made is never made again: a missing one was removed.
  const int fd = OpenRegularForWriting(path, /*create=*/expected == nullptr, false, /*append=*/true, reason);
  if (fd < 0) {
    if (expected == nullptr) return reason;
    const NameKind kind = KindOfName(path);
    if (kind == NameKind::kMissing) return std::string(Text(Msg::kFileGone));
    if (kind != NameKind::kRegular && kind != NameKind::kUnknown)
      return Format(Msg::kFileReplaced, ChosenLanguage(), {DescribeKind(kind)});
    return reason;
  }
  struct stat st {};
  ::fstat(fd, &st);
  if (expected != nullptr && IdentityOf(st) != *expected) {
    ::close(fd);
    return std::string(Text(Msg::kFileReplacedByFile));
  }
  if (identity != nullptr) *identity = IdentityOf(st);
  // An append goes in whole or not at all: one write of all the bytes, and the
  // old length kept to cut the file back to if the write falls short.
  const off_t old_length = st.st_size;
  std::size_t done = 0;
  if (!WriteAllBytes(fd, bytes, done)) {
    std::string failure = DescribeError(errno);
    if (done > 0) failure += TakeBackAppend(fd, old_length);
    ::close(fd);
    return failure;
  }
  if (!CloseWritten(fd)) return DescribeError(errno);
  return std::nullopt;
}

std::optional<std::string> WriteFileBytes(const std::string& path, std::string_view bytes, bool append) {
  return append ? AppendFileBytes(path, bytes) : ReplaceFileBytes(path, bytes);
}

std::string DescribeError(int errno_value) {
  switch (errno_value) {
    case ENOENT: return std::string(Text(Msg::kErrorNoEntry));
    case EACCES:
    case EPERM: return std::string(Text(Msg::kErrorAccess));
    case ENOSPC:
    case EDQUOT: return std::string(Text(Msg::kErrorNoSpace));
    case EFBIG: return std::string(Text(Msg::kErrorTooBig));
    case EROFS: return std::string(Text(Msg::kErrorReadOnly));
    case EISDIR: return std::string(Text(Msg::kErrorIsFolder));
    case ENAMETOOLONG: return std::string(Text(Msg::kErrorNameTooLong));
    case ENOTDIR: return std::string(Text(Msg::kErrorNotFolder));
    case EIO: return std::string(Text(Msg::kErrorIo));
    case EMFILE:
    case ENFILE: return std::string(Text(Msg::kErrorTooManyFiles));
    case EPIPE:
    case ECONNRESET: return std::string(Text(Msg::kErrorConnectionReset));
    case ECONNREFUSED: return std::string(Text(Msg::kErrorConnectionRefused));
    case ETIMEDOUT: return std::string(Text(Msg::kErrorTimedOut));
    default: break;
  }
  // Anything rarer: the system's own words, in English whatever the locale.
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  const char* text = c_locale ? strerror_l(errno_value, c_locale) : nullptr;
  if (text == nullptr) return "error " + std::to_string(errno_value);
  return Utf8ToCp866(text);
}

}  // namespace core
