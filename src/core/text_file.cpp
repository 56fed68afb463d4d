#include "core/text_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/cp866.h"
#include "core/write_all.h"

namespace core {

std::optional<std::vector<std::string>> ReadTextLines(const std::string& path, ReadError on_error) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  auto lines = ReadTextLines(fd, on_error);
  const int read_errno = errno;
  ::close(fd);
  errno = read_errno;
  return lines;
}

std::optional<std::vector<std::string>> ReadTextLines(int fd, ReadError on_error) {
  std::string bytes;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      bytes.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      // A folder fails at once; a failing disk or a lost network share may
      // fail part of the way through.
      if (bytes.empty() || on_error == ReadError::kFails) return std::nullopt;
      break;
    }
  }
  return SplitTextLines(bytes);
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
  if (old_length >= 0 && ::ftruncate(fd, old_length) == 0) return std::string("; недописанная часть удалена"_cp);
  return std::string("; в конце файла осталась недописанная часть"_cp);
}

}  // namespace

std::optional<std::string> WriteFileBytes(const std::string& path, std::string_view bytes, bool append) {
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
  int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) return DescribeError(errno);
  // An append goes in whole or not at all: one write of all the bytes, and the
  // old length kept to cut the file back to if the write falls short.
  off_t old_length = -1;
  struct stat st {};
  if (append && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) old_length = st.st_size;
  std::size_t done = 0;
  if (int error = WriteAll(fd, bytes, {}, &done); error != 0) {
    if (error == kWroteNothing) error = EIO;  // a write that makes no progress
    std::string reason = DescribeError(error);
    if (append && done > 0) reason += TakeBackAppend(fd, old_length);
    ::close(fd);
    return reason;
  }
  // close reports errors of delayed writes (network file systems, full disks).
  // After EINTR the descriptor is gone on Linux and the data was handed over.
  if (::close(fd) != 0 && errno != EINTR) return DescribeError(errno);
  return std::nullopt;
}

std::string DescribeError(int errno_value) {
  switch (errno_value) {
    case ENOENT: return std::string("нет такого файла или каталога"_cp);
    case EACCES:
    case EPERM: return std::string("нет прав доступа"_cp);
    case ENOSPC:
    case EDQUOT: return std::string("нет места на диске"_cp);
    case EFBIG: return std::string("файл превысил допустимый размер"_cp);
    case EROFS: return std::string("файловая система только для чтения"_cp);
    case EISDIR: return std::string("это каталог"_cp);
    case ENAMETOOLONG: return std::string("слишком длинное имя"_cp);
    case ENOTDIR: return std::string("часть пути не является каталогом"_cp);
    case EIO: return std::string("ошибка ввода-вывода"_cp);
    case EMFILE:
    case ENFILE: return std::string("слишком много открытых файлов"_cp);
    default: break;
  }
  // Anything rarer: the system's own words, in English whatever the locale.
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  const char* text = c_locale ? strerror_l(errno_value, c_locale) : nullptr;
  if (text == nullptr) return "error " + std::to_string(errno_value);
  return Utf8ToCp866(text);
}

}  // namespace core
