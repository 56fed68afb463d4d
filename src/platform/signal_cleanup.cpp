#include "platform/signal_cleanup.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace platform {

namespace {

// Plain static data: the handler reads them only while `armed` is set, and
// they are changed only while it is not.
char g_path[PATH_MAX];
dev_t g_device = 0;
ino_t g_inode = 0;
std::atomic<int> g_armed{0};
static_assert(std::atomic<int>::is_always_lock_free);

}  // namespace

void RegisterFileToRemoveOnSignal(const char* path) {
  g_armed = 0;
  // Absolute, so that the name means the same file whatever happens to the
  // current folder afterwards.
  std::size_t length = 0;
  if (path[0] != '/') {
    if (::getcwd(g_path, sizeof g_path) == nullptr) return;
    length = std::strlen(g_path);
    if (length + 1 >= sizeof g_path) return;
    if (length == 0 || g_path[length - 1] != '/') g_path[length++] = '/';
  }
  const std::size_t rest = std::strlen(path);
  if (length + rest >= sizeof g_path) return;
  std::memcpy(g_path + length, path, rest + 1);
  struct stat st {};
  if (::lstat(g_path, &st) != 0 || !S_ISREG(st.st_mode)) return;
  g_device = st.st_dev;
  g_inode = st.st_ino;
  g_armed = 1;
}

void ForgetFileToRemoveOnSignal() { g_armed = 0; }

void RemoveFileOnSignal() {
  if (g_armed.exchange(0) == 0) return;
  struct stat st {};
  if (::lstat(g_path, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == g_device && st.st_ino == g_inode)
    ::unlink(g_path);
}

}  // namespace platform
