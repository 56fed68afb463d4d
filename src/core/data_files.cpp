#include "core/data_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

namespace core {

namespace {

// A file that can be read as a text file: a regular file (a folder of the same
// name does not count), or a link to one.
bool IsDataFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string_view InstalledDataDir() {
  // TAVIK_DATA_DIR names another folder: a copy of the program that was not
  // installed, or a test that wants none.
  const char* chosen = std::getenv("TAVIK_DATA_DIR");
  return chosen != nullptr && *chosen != '\0' ? std::string_view(chosen) : std::string_view(TAVIK_DATA_DIR);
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
