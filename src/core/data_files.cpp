#include "core/data_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace core {

namespace {

// A file that can be read as a text file: a regular file (a folder of the same
// name does not count), or a link to one.
bool IsDataFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The folder the program was built for.  The Windows program is unpacked
// from its zip wherever the user likes, with its data files beside it: the
// folder of tavik.exe.
std::string_view BuiltDataDir() {
#if defined(_WIN32)
  static const std::string folder = [] {
    char path[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    if (length == 0 || length >= sizeof path) return std::string();
    const std::string program(path, length);
    const std::size_t end = program.find_last_of("\\/");
    return end == std::string::npos ? std::string() : program.substr(0, end);
  }();
  return folder;
#else
  return TAVIK_DATA_DIR;
#endif
}

}  // namespace

std::string_view InstalledDataDir() {
  // TAVIK_DATA_DIR names another folder: a copy of the program that was not
  // installed, or a test that wants none.
  const char* chosen = std::getenv("TAVIK_DATA_DIR");
  return chosen != nullptr && *chosen != '\0' ? std::string_view(chosen) : BuiltDataDir();
}

std::string FindDataFile(std::string_view name) { return FindDataFile(name, InstalledDataDir()); }

std::string FindDataFile(std::string_view name, std::string_view installed_dir) {
  std::string local(name);
  if (IsDataFile(local) || installed_dir.empty()) return local;
  std::string installed(installed_dir);
  if (installed.back() != '/') installed += '/';
  installed += name;
  return IsDataFile(installed) ? installed : local;
}

std::vector<std::string> DataFileFolders() { return DataFileFolders(InstalledDataDir()); }

std::vector<std::string> DataFileFolders(std::string_view installed_dir) {
  std::vector<std::string> folders;
  // The current folder by its path, or "." when it has none to give.
  const std::unique_ptr<char, decltype(&::free)> cwd(::getcwd(nullptr, 0), &::free);
  folders.emplace_back(cwd ? cwd.get() : ".");
  if (!installed_dir.empty()) folders.emplace_back(installed_dir);
  return folders;
}

bool DataFileFound(std::string_view name) { return IsDataFile(FindDataFile(name)); }

}  // namespace core
