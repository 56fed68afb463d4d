#include "core/text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "support/file_size_limit.h"

#include <fcntl.h>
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

// Nothing that is not a regular file is written to, and nothing blocks: a
// FIFO without a reader (open would wait for one for ever), a device, a
// symbolic link (its target is never touched).  Each way of writing refuses.
TEST_F(TextFileDirTest, WritesNeverGoThroughOrWaitOnWhatIsNotARegularFile) {
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  ASSERT_EQ(WriteFileBytes(Path("target"), "precious", false), std::nullopt);
  ASSERT_EQ(symlink("target", Path("link").c_str()), 0);
  ASSERT_EQ(symlink("/dev/null", Path("device-link").c_str()), 0);
  struct Case {
    std::string name;
    std::string told;
  };
  const Case cases[] = {
      {Path("fifo"), std::string("это именованный канал, а не файл"_cp)},
      {Path("link"), std::string("это символическая ссылка, она не тронута"_cp)},
      {Path("device-link"), std::string("это символическая ссылка, она не тронута"_cp)},
      {"/dev/null", std::string("это устройство, а не файл"_cp)},
      {dir_, std::string("это каталог"_cp)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WriteFileBytes(c.name, "x", true), c.told);
    EXPECT_EQ(WriteFileBytes(c.name, "x", false), c.told);
    EXPECT_EQ(CreateFileBytes(c.name, "x"), c.told);
    std::string reason;
    EXPECT_EQ(OpenRegularForWriting(c.name, true, false, true, reason), -1);
    EXPECT_EQ(reason, c.told);
  }
  EXPECT_EQ(Contents(Path("target")), "precious");
  EXPECT_EQ(KindOfName(Path("fifo")), NameKind::kFifo);
  EXPECT_EQ(KindOfName(Path("link")), NameKind::kLink);
  // Nothing of ours stays in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()), 4);
}

// Replacing writes a new file beside the old one and renames it over: when
// the write fails the old file is whole and no temporary file stays.
TEST_F(TextFileDirTest, AFailedReplacementKeepsTheOldFileAndACreationLeavesNothing) {
  const std::string file = Path("Noname.res");
  ASSERT_EQ(WriteFileBytes(file, "the earlier session\r\n", false), std::nullopt);
  {
    testing_support::FileSizeLimit limit(4);
    EXPECT_EQ(ReplaceFileBytes(file, "a header longer than four bytes"), std::string("файл превысил допустимый размер"_cp));
    EXPECT_EQ(CreateFileBytes(Path("new.res"), "a header longer than four bytes"),
              std::string("файл превысил допустимый размер"_cp));
  }
  EXPECT_EQ(Contents(file), "the earlier session\r\n");
  EXPECT_EQ(CreateFileBytes(file, "x"), std::string("файл с таким именем уже есть"_cp));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()), 1);
}

// An append to the file registration made: when the name no longer leads to
// that file, nothing is written anywhere and the reason says what happened.
TEST_F(TextFileDirTest, AnAppendNoticesTheFileWasRemovedOrReplaced) {
  const std::string file = Path("r.res");
  struct Case {
    const char* what;
    std::function<void()> change;
    std::string told;
  };
  const Case cases[] = {
      {"left alone", [] {}, ""},
      {"removed", [&] { std::filesystem::remove(file); }, std::string("файла больше нет: его удалили или переименовали"_cp)},
      {"replaced by another file",
       [&] {
         std::filesystem::remove(file);
         ASSERT_EQ(CreateFileBytes(file, "another"), std::nullopt);
       },
       std::string("файл подменен: на его месте другой файл, он не тронут"_cp)},
      {"replaced by a link",
       [&] {
         std::filesystem::remove(file);
         ASSERT_EQ(symlink("target", file.c_str()), 0);
       },
       std::string("файл подменен: это символическая ссылка, она не тронута"_cp)},
      {"replaced by a FIFO",
       [&] {
         std::filesystem::remove(file);
         ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
       },
       std::string("файл подменен: это именованный канал, а не файл"_cp)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(file);
    ASSERT_EQ(WriteFileBytes(Path("target"), "target", false), std::nullopt);
    FileIdentity identity;
    ASSERT_EQ(CreateFileBytes(file, "header\r\n", &identity), std::nullopt);
    const HeldFile held = HeldFile::Hold(file, identity);  // as the program holds it
    ASSERT_TRUE(held.held());
    c.change();
    const auto result = AppendFileBytes(file, "report\r\n", &identity);
    if (c.told.empty()) {
      EXPECT_EQ(result, std::nullopt);
      EXPECT_EQ(Contents(file), "header\r\nreport\r\n");
    } else {
      EXPECT_EQ(result, c.told);
    }
    EXPECT_EQ(Contents(Path("target")), "target");
    EXPECT_FALSE(c.what == std::string("removed") && std::filesystem::exists(file));  // not made again
  }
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

// Files are read line by line, the same lines as SplitTextLines gives, also
// where a CR LF falls across two reads; only regular files are read, none
// larger than the limit, and nothing waits (a FIFO without a writer).
TEST_F(TextFileDirTest, ReadsOnlyRegularFilesUpToTheLimitLineByLine) {
  std::string bytes = std::string(65535, 'a') + "\r\n" + "b\r\rc\n\nd";
  std::ofstream(Path("across"), std::ios::binary) << bytes;
  EXPECT_EQ(ReadTextLines(Path("across")), SplitTextLines(bytes));

  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  ASSERT_EQ(symlink("/dev/zero", Path("zero").c_str()), 0);
  ASSERT_EQ(symlink("across", Path("link").c_str()), 0);
  { std::ofstream big(Path("big"), std::ios::binary); }
  ASSERT_EQ(truncate(Path("big").c_str(), static_cast<off_t>(kMaxTextFileBytes + 1)), 0);  // sparse
  struct Case {
    std::string name;
    std::string told;
  };
  const Case cases[] = {
      {Path("fifo"), DescribeKind(NameKind::kFifo)},
      {Path("zero"), DescribeKind(NameKind::kDevice)},
      {Path("big"), DescribeTooLarge()},
      {Path("absent"), DescribeError(ENOENT)},
      {dir_, DescribeError(EISDIR)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string reason;
    EXPECT_EQ(ReadTextLines(c.name, ReadError::kKeepWhatWasRead, &reason), std::nullopt);
    EXPECT_EQ(reason, c.told);
  }
  EXPECT_EQ(ReadTextLines(Path("link")), SplitTextLines(bytes)) << "a link to a regular file is read";
}

// A descriptor gives no more than the limit either (a device without end).
TEST(TextFileTest, ADescriptorIsReadUpToTheLimit) {
  const int zero = open("/dev/zero", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(zero, 0);
  errno = 0;
  EXPECT_EQ(ReadTextLines(zero, ReadError::kKeepWhatWasRead), std::nullopt);
  EXPECT_EQ(errno, EFBIG);
  close(zero);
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
      {EPIPE, Utf8ToCp866("соединение разорвано")},
      {ECONNRESET, Utf8ToCp866("соединение разорвано")},
      {ECONNREFUSED, Utf8ToCp866("в соединении отказано")},
      {ETIMEDOUT, Utf8ToCp866("время ожидания истекло")},
      // Rarer reasons in the system's English words.
      {EXDEV, "Invalid cross-device link"},
  };
  for (const auto& c : cases) EXPECT_EQ(DescribeError(c.error), c.text) << c.error;
  EXPECT_FALSE(DescribeError(123456).empty());
}

}  // namespace
}  // namespace core
