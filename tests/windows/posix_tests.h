// The POSIX functions the tests use beside the program's own
// (core/windows/posix.h), for the Windows build: a temporary folder; FIFOs
// and symbolic links, which cannot be made here (those tests are left out of
// the run, tests/windows/run-tests).
#pragma once

#if defined(_WIN32)
#include <direct.h>
#include <io.h>

#include <cerrno>
#include <cstring>

inline char* mkdtemp(char* pattern) {
  if (_mktemp_s(pattern, std::strlen(pattern) + 1) != 0 || _mkdir(pattern) != 0) return nullptr;
  return pattern;
}
inline int mkfifo(const char*, int) {
  errno = ENOSYS;
  return -1;
}
inline int symlink(const char*, const char*) {
  errno = ENOSYS;
  return -1;
}
#endif
