// The POSIX names the program's file and descriptor code uses, for Windows
// (mingw-w64's C library has most of them): given to every source of the
// Windows build ahead of its own includes (cmake/windows.cmake), so that
// the code is the Linux code.  What Windows has no counterpart for is a
// harmless stand-in, told at each name.
#pragma once

#if defined(_WIN32)

#include <fcntl.h>
#include <io.h>
#include <locale.h>
#include <signal.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>

// A descriptor is not inherited by the programs this one starts.
#define O_CLOEXEC _O_NOINHERIT
// No symbolic links, terminals or non-blocking files to guard against.
#define O_NOFOLLOW 0
#define O_NOCTTY 0
#define O_NONBLOCK 0
#define S_ISLNK(mode) 0
// No disk quotas: a value no error of the C library has.
#define EDQUOT 4001
// No file-size limit signal: the calls that ignore it fall on SIGTERM, which
// Windows never raises.
#define SIGXFSZ SIGTERM
// No broken-pipe signal either: a write to a closed pipe fails with EPIPE,
// which is what the program asks for by ignoring SIGPIPE.
#define SIGPIPE SIGTERM

inline int lstat(const char* name, struct stat* st) { return stat(name, st); }
// One owner of every file.
inline short geteuid() { return 0; }  // the type of st_uid

// The commands of fcntl the program gives: its flags (none that matter
// here), and a second descriptor of a file.
#define F_GETFL 3
#define F_SETFL 4
#define F_DUPFD_CLOEXEC 1030
inline int fcntl(int fd, int command, ...) {
  switch (command) {
    case F_GETFL: return 0;
    case F_SETFL: return 0;
    case F_DUPFD_CLOEXEC: return _dup(fd);
    default: errno = EINVAL; return -1;
  }
}

// A read at an offset (the file's position moves, which no caller minds).
inline ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
  if (_lseeki64(fd, offset, SEEK_SET) < 0) return -1;
  return _read(fd, buffer, static_cast<unsigned>(count));
}

// Writes to files and pipes block on Windows: a descriptor is always ready.
#define POLLOUT 4
struct pollfd {
  int fd;
  short events;
  short revents;
};
inline int poll(pollfd* fds, unsigned long count, int) {
  for (unsigned long i = 0; i < count; ++i) fds[i].revents = fds[i].events;
  return static_cast<int>(count);
}

// The program reads and writes numbers with a "." in the C locale, which a
// Windows program keeps (it never chooses another): the C library's own
// functions are those of the C locale.
typedef _locale_t locale_t;
#define LC_ALL_MASK LC_ALL
inline locale_t newlocale(int, const char*, locale_t) { return reinterpret_cast<locale_t>(1); }
inline long double strtold_l(const char* text, char** end, locale_t) { return strtold(text, end); }
inline char* strerror_l(int error, locale_t) { return strerror(error); }

// The environment as POSIX sets it (the tests set a variable for one test).
inline int setenv(const char* name, const char* value, int overwrite) {
  if (!overwrite && getenv(name) != nullptr) return 0;
  return _putenv_s(name, value) == 0 ? 0 : -1;
}
inline int unsetenv(const char* name) { return _putenv_s(name, "") == 0 ? 0 : -1; }

#endif  // _WIN32
