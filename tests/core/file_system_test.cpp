// The file system seam, on Linux and (tests/windows/run-tests) under wine:
// the same answers from both implementations.
#include "core/file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "core/text_file.h"
#include "support/session.h"

namespace {

using core::FileIdentity;
using core::NameKind;

FileIdentity IdentityOfFile(const std::string& name) {
  FileIdentity identity;
  EXPECT_TRUE(core::IdentityOfName(name, identity)) << name;
  return identity;
}

// Every file has an identity of its own, the same by its name and by a
// descriptor open on it, and a file renamed over a name brings its own: a
// results file replaced by another is told apart from the one registered.
TEST(FileSystem, EachFileHasItsOwnIdentityByNameAndByDescriptor) {
  testing_support::TempDir dir;
  dir.Write("a.res", "a");
  dir.Write("b.res", "b");
  const FileIdentity a = IdentityOfFile("a.res"), b = IdentityOfFile("b.res");
  EXPECT_NE(a, b);

  const int fd = ::open("a.res", O_RDONLY);
  ASSERT_GE(fd, 0);
  FileIdentity open_a;
  EXPECT_TRUE(core::IdentityOfOpenFile(fd, open_a));
  ::close(fd);
  EXPECT_EQ(open_a, a);

  ASSERT_EQ(core::RenameReplacing("b.res", "a.res"), 0);
  EXPECT_EQ(IdentityOfFile("a.res"), b);
  EXPECT_EQ(dir.Read("a.res"), "b");
  EXPECT_FALSE(dir.Exists("b.res"));

  FileIdentity none;
  EXPECT_FALSE(core::IdentityOfName("b.res", none));  // missing
  EXPECT_FALSE(core::IdentityOfName(".", none));      // a folder
}

// What a name leads to, a device the same way on both systems.
TEST(FileSystem, KindOfEachName) {
  testing_support::TempDir dir;
  dir.Write("file", "x");
#if defined(_WIN32)
  const char* const device = "NUL";
#else
  const char* const device = "/dev/null";
#endif
  const struct {
    std::string name;
    NameKind kind;
  } cases[] = {{"file", NameKind::kRegular},
               {"none", NameKind::kMissing},
               {".", NameKind::kFolder},
               {device, NameKind::kDevice}};
  for (const auto& c : cases) EXPECT_EQ(core::KindOfName(c.name), c.kind) << c.name;
}

// A rename over a missing name, removing names, and the errors of both.
TEST(FileSystem, RenameAndRemoveTellTheirFailures) {
  testing_support::TempDir dir;
  dir.Write("old", "x");
  ASSERT_EQ(core::RenameReplacing("old", "new"), 0);
  EXPECT_EQ(dir.Read("new"), "x");
  errno = 0;
  EXPECT_EQ(core::RenameReplacing("old", "other"), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(core::RemoveName("new"), 0);
  EXPECT_FALSE(dir.Exists("new"));
  errno = 0;
  EXPECT_EQ(core::RemoveName("new"), -1);
  EXPECT_EQ(errno, ENOENT);
}

// The results file's protocol over the seam: an append to the registered
// file goes in while it is that file, and is refused once another file was
// put in its place, which stays untouched.
TEST(FileSystem, AnAppendRefusesAFilePutInPlaceOfTheRegisteredOne) {
  testing_support::TempDir dir;
  FileIdentity registered;
  ASSERT_FALSE(core::CreateFileBytes("Noname.res", "header\r\n", &registered));
  EXPECT_FALSE(core::AppendFileBytes("Noname.res", "one\r\n", &registered));
  EXPECT_EQ(dir.Read("Noname.res"), "header\r\none\r\n");

  dir.Write("other", "someone else's");
  ASSERT_EQ(core::RenameReplacing("other", "Noname.res"), 0);
  const auto refused = core::AppendFileBytes("Noname.res", "two\r\n", &registered);
  ASSERT_TRUE(refused);
  EXPECT_EQ(dir.Read("Noname.res"), "someone else's");

  ASSERT_EQ(core::RemoveName("Noname.res"), 0);
  EXPECT_TRUE(core::AppendFileBytes("Noname.res", "three\r\n", &registered));
  EXPECT_FALSE(dir.Exists("Noname.res"));  // never made again
}

// A file replaced by bytes written beside it: the old one goes, the new one
// takes the name with its own identity, and no temporary file stays.
TEST(FileSystem, ReplacedBytesTakeTheNameWithTheirOwnIdentity) {
  testing_support::TempDir dir;
  dir.Write("plot.cir", "old");
  const FileIdentity old = IdentityOfFile("plot.cir");
  FileIdentity made;
  ASSERT_FALSE(core::ReplaceFileBytes("plot.cir", "new", &made));
  EXPECT_EQ(dir.Read("plot.cir"), "new");
  EXPECT_EQ(IdentityOfFile("plot.cir"), made);
  EXPECT_NE(made, old);
  auto count = [](const std::filesystem::path& folder) {
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++files;
    return files;
  };
  EXPECT_EQ(count(dir.path()), 1);

  // In a folder, named with the system's own separator: written beside the
  // file there, not in the current folder.
  std::filesystem::create_directory(dir.path() / "out");
  dir.Write("out/plot.cir", "old");
#if defined(_WIN32)
  const std::string in_folder = "out\\plot.cir";
#else
  const std::string in_folder = "out/plot.cir";
#endif
  ASSERT_FALSE(core::ReplaceFileBytes(in_folder, "new"));
  EXPECT_EQ(dir.Read("out/plot.cir"), "new");
  EXPECT_EQ(count(dir.path()), 2);
  EXPECT_EQ(count(dir.path() / "out"), 1);
}

}  // namespace
