#include "support/child_process.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>

namespace testing_support {

namespace {

namespace fs = std::filesystem;

// The child's answer through the pipe: one letter (P: the problems follow,
// S: why it was skipped), then the text.
std::string Answer(const std::function<std::string()>& check) {
  try {
    return "P" + check();
  } catch (const std::exception& e) {
    return std::string("Pthe check threw: ") + e.what();
  } catch (...) {
    return "Pthe check threw something that is not an exception";
  }
}

// A folder the check may have left read-only, removed with all it holds.
void RemoveAll(const fs::path& folder) {
  std::error_code ec;
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ec);
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_directory(ec) && !it->is_symlink(ec))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(folder, ec);
}

std::string AsOrdinaryUser(const std::function<std::string()>& check) {
  if (::geteuid() == 0) {
    // The superuser is not bound by permissions: the user nobody is.
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
      return "Scannot become the user nobody";
  }
  char folder[] = "/tmp/tavik-child-XXXXXX";
  if (::mkdtemp(folder) == nullptr || ::chdir(folder) != 0) return "Sno folder of our own in /tmp";
  std::string answer = Answer(check);
  if (::chdir("/") != 0) answer += "; cannot leave the working folder";
  RemoveAll(folder);
  return answer;
}

ChildResult Run(const std::function<std::string()>& body) {
  int ends[2];
  if (::pipe(ends) != 0) return {std::string("no pipe to a child: ") + std::strerror(errno), ""};
  std::fflush(nullptr);  // nothing buffered is written twice
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(ends[0]);
    ::close(ends[1]);
    return {std::string("no child: ") + std::strerror(errno), ""};
  }
  if (child == 0) {
    ::close(ends[0]);
    const std::string answer = body();
    for (std::size_t done = 0; done < answer.size();) {
      const ssize_t n = ::write(ends[1], answer.data() + done, answer.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) ::_exit(3);
      done += static_cast<std::size_t>(n);
    }
    ::_exit(0);  // no exit handlers of the test program, no second report
  }
  ::close(ends[1]);
  std::string answer;
  char buffer[512];
  for (;;) {
    const ssize_t n = ::read(ends[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(ends[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  ChildResult result;
  if (!answer.empty() && answer[0] == 'S')
    result.skipped = answer.substr(1);
  else if (!answer.empty())
    result.problems = answer.substr(1);
  if (WIFSIGNALED(status))
    result.problems += "the child ended by signal " + std::to_string(WTERMSIG(status));
  else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    result.problems += "the child exited with " + std::to_string(WEXITSTATUS(status));
  else if (answer.empty())
    result.problems += "the child gave no answer";
  return result;
}

}  // namespace

ChildResult RunInChild(const std::function<std::string()>& check) {
  return Run([&] { return Answer(check); });
}

ChildResult RunAsOrdinaryUser(const std::function<std::string()>& check) {
  return Run([&] { return AsOrdinaryUser(check); });
}

}  // namespace testing_support
