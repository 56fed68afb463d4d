// <sys/resource.h> for the tests of the Windows build: Windows has no
// file-size limit, so setting one fails and the tests that need it are left
// out of the run (tests/windows/run-tests).
#pragma once
#include <cerrno>
typedef unsigned long long rlim_t;
struct rlimit {
  rlim_t rlim_cur;
  rlim_t rlim_max;
};
#define RLIMIT_FSIZE 1
inline int getrlimit(int, rlimit* r) {
  r->rlim_cur = r->rlim_max = ~0ull;
  return 0;
}
inline int setrlimit(int, const rlimit*) {
  errno = ENOSYS;
  return -1;
}
