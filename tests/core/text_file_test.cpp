#include "core/text_file.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/cp866.h"
#include "support/child_process.h"

namespace core {
namespace {

using Lines = std::vector<std::string>;

TEST(TextFileTest, SplitsAtEveryKindOfLineEnd) {
  struct Case {
    const char* name;
    std::string bytes;
    Lines lines;
  };
  const Case cases[] = {
      {"empty", "", {}},
      {"no line end", "abc", {"abc"}},
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"LF", "a\nb\n", {"a", "b"}},
      {"lone CR", "a\rb\r", {"a", "b"}},
      {"last line without end", "a\r\nb", {"a", "b"}},
      {"empty lines", "a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"only a line end", "\r\n", {""}},
      {"LF then CR is two ends", "a\n\rb", {"a", "", "b"}},
      {"CR then CR LF", "a\r\r\nb", {"a", "", "b"}},
      {"mixed", "a\nb\r\nc\rd", {"a", "b", "c", "d"}},
      {"blanks and CP866 kept", " \x8F\xE0\xA8 \r\n", {" \x8F\xE0\xA8 "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SplitTextLines(c.bytes), c.lines);
  }
}

TEST(TextFileTest, AppendLineEndsWithCrLf) {
  std::string out;
  AppendLine(out, "one");
  AppendLine(out, "");
  EXPECT_EQ(out, "one\r\n\r\n");
}

class TextFileDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/tavik_text_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
  }
  void TearDown() override {
    if (dir_.empty()) return;
    std::error_code ignored;
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(dir_, ignored);
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  static std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  std::string dir_;
};

TEST_F(TextFileDirTest, WritesReplacesAndAppends) {
  const std::string file = Path("Noname.res");
  EXPECT_EQ(WriteFileBytes(file, "first line\r\nsecond\r\n", false), std::nullopt);
  EXPECT_EQ(WriteFileBytes(file, "new\r\n", false), std::nullopt);
  EXPECT_EQ(Contents(file), "new\r\n");
  EXPECT_EQ(WriteFileBytes(file, "more", true), std::nullopt);
  EXPECT_EQ(Contents(file), "new\r\nmore");
  EXPECT_EQ(ReadTextLines(file), (Lines{"new", "more"}));

  // Appending to a file that is not there yet creates it.
  const std::string other = Path("work.tmp");
  EXPECT_EQ(WriteFileBytes(other, "x", true), std::nullopt);
  EXPECT_EQ(Contents(other), "x");
  EXPECT_EQ(WriteFileBytes(Path("empty"), "", false), std::nullopt);
  EXPECT_EQ(ReadTextLines(Path("empty")), Lines{});

  // New files get 0666 less the umask.
  mode_t mask = umask(0);
  umask(mask);
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
}

TEST_F(TextFileDirTest, ReportsWhyAWriteFails) {
  EXPECT_EQ(WriteFileBytes(Path("missing/file.res"), "x", false),
            std::string("нет такого файла или каталога"_cp));
  EXPECT_EQ(WriteFileBytes(Path("missing/file.res"), "x", true),
            std::string("нет такого файла или каталога"_cp));
  EXPECT_EQ(WriteFileBytes(dir_, "x", true), std::string("это каталог"_cp));
  ASSERT_EQ(WriteFileBytes(Path("plain"), "x", false), std::nullopt);
  EXPECT_EQ(WriteFileBytes(Path("plain/below"), "x", false),
            std::string("часть пути не является каталогом"_cp));
  EXPECT_EQ(WriteFileBytes(Path(std::string(300, 'n')), "x", false), std::string("слишком длинное имя"_cp));
}

TEST(TextFileTest, ReportsAFullDisk) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  EXPECT_EQ(WriteFileBytes("/dev/full", "some bytes", false), std::string("нет места на диске"_cp));
}

// As an ordinary user (permissions do not bind root), in a child, in a folder
// of its own.
TEST_F(TextFileDirTest, ReportsAReadOnlyFolder) {
  const auto child = testing_support::RunAsOrdinaryUser([] {
    if (mkdir("read-only", 0555) != 0) return std::string("no folder made");
    const auto reason = WriteFileBytes("read-only/file.res", "x", false);
    if (reason != std::string("нет прав доступа"_cp))
      return "the reason given: " + (reason ? core::Cp866ToUtf8(*reason) : std::string("none"));
    return std::string();
  });
  if (!child.skipped.empty()) GTEST_SKIP() << child.skipped;
  EXPECT_EQ(child.problems, "");
}

// A read that fails after some lines (here a connection reset, as a lost
// network share gives): the viewers keep those lines, a printout gets none.
TEST(TextFileTest, ReadErrorPartWayThrough) {
  for (ReadError on_error : {ReadError::kKeepWhatWasRead, ReadError::kFails}) {
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    ASSERT_EQ(write(ends[0], "one\r\ntwo\r\n", 10), 10);
    // Closing an end with unread data resets the connection for the reader.
    ASSERT_EQ(write(ends[1], "x", 1), 1);
    close(ends[0]);
    auto lines = ReadTextLines(ends[1], on_error);
    close(ends[1]);
    if (on_error == ReadError::kKeepWhatWasRead)
      EXPECT_EQ(lines, (Lines{"one", "two"}));
    else
      EXPECT_EQ(lines, std::nullopt);
  }
}

TEST_F(TextFileDirTest, ReadsLinesOfAFile) {
  const std::string file = Path("tavik_b.dat");
  std::ofstream(file, std::ios::binary) << "KT315\r\nKT368\nlast";
  EXPECT_EQ(ReadTextLines(file), (Lines{"KT315", "KT368", "last"}));
  EXPECT_EQ(ReadTextLines(Path("absent.dat")), std::nullopt);
  EXPECT_EQ(ReadTextLines(dir_), std::nullopt);  // a folder is not a text file
}

TEST(TextFileTest, DescribesErrors) {
  struct Case {
    int error;
    std::string text;
  };
  const Case cases[] = {
      {ENOENT, Utf8ToCp866("нет такого файла или каталога")},
      {EACCES, Utf8ToCp866("нет прав доступа")},
      {EPERM, Utf8ToCp866("нет прав доступа")},
      {ENOSPC, Utf8ToCp866("нет места на диске")},
      {EDQUOT, Utf8ToCp866("нет места на диске")},
      {EROFS, Utf8ToCp866("файловая система только для чтения")},
      {EISDIR, Utf8ToCp866("это каталог")},
      {ENAMETOOLONG, Utf8ToCp866("слишком длинное имя")},
      {ENOTDIR, Utf8ToCp866("часть пути не является каталогом")},
      {EIO, Utf8ToCp866("ошибка ввода-вывода")},
      {EMFILE, Utf8ToCp866("слишком много открытых файлов")},
      {ENFILE, Utf8ToCp866("слишком много открытых файлов")},
      // Rarer reasons in the system's English words.
      {EXDEV, "Invalid cross-device link"},
  };
  for (const auto& c : cases) EXPECT_EQ(DescribeError(c.error), c.text) << c.error;
  EXPECT_FALSE(DescribeError(123456).empty());
}

}  // namespace
}  // namespace core
