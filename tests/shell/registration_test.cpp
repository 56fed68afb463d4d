#include "shell/registration.h"

#include <gtest/gtest.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "support/file_size_limit.h"

#include "core/cp866.h"
#include "shell/report.h"
#include "support/child_process.h"
#include "support/session.h"

namespace {

using namespace testing_support;

// CP866 bytes of a UTF-8 text made by the C library's converter, so that the
// expectation does not come from the program's own code page table.
std::string Iconv866(std::string_view utf8) {
  iconv_t cd = iconv_open("CP866", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open CP866 failed");
  std::string in(utf8), out(in.size() * 2 + 4, '\0');
  char* src = in.data();
  char* dst = out.data();
  std::size_t src_left = in.size(), dst_left = out.size();
  const std::size_t done = iconv(cd, &src, &src_left, &dst, &dst_left);
  iconv_close(cd);
  if (done == static_cast<std::size_t>(-1)) throw std::runtime_error("iconv failed");
  out.resize(out.size() - dst_left);
  return out;
}

std::string ExpectedHeader(std::string_view name, std::string_view group) {
  std::string utf8 = "      ВАШЕ ИМЯ     : " + std::string(name) + "\r\n" +
                     "      ГРУППА       : " + std::string(group) + "\r\n" + "\r\n" +
                     "      ──────────────────────────────────\r\n" + "\r\n";
  return Iconv866(utf8);
}

SessionResult Register(const Keys& keys) {
  shell::Run().ReportFileName.clear();
  return RunWithKeys(keys, [] { shell::RegisterUser(); });
}

TEST(RegisterUser, EnterThreeTimesRegistersTheDefaults) {
  TempDir dir;
  auto result = Register(Enter(3) + Space());
  ASSERT_TRUE(result.finished);
  EXPECT_EQ(shell::Run().ReportFileName, "Noname.res");
  EXPECT_EQ(dir.Read("Noname.res"), ExpectedHeader("Неизвестный", "Неизвестная"));

  // The form while the name is typed: window 20..59 x 7..13 in a red double
  // frame, blue labels, the status line in blue on row 25, the cursor on.
  const auto& form = result.screens[0];
  EXPECT_EQ(Row(form, 6, 19, 60), "╔════════════  Регистрация ══════════════╗");
  EXPECT_EQ(AttrAt(form, 19, 6), 0x74);
  EXPECT_EQ(Row(form, 8, 22, 36), "ВАШЕ ИМЯ     : ");
  EXPECT_EQ(Row(form, 10, 22, 36), "ГРУППА       : ");
  EXPECT_EQ(Row(form, 12, 22, 36), "ФАЙЛ ОТЧЕТА  : ");
  EXPECT_EQ(AttrAt(form, 22, 12), 0x71);
  EXPECT_EQ(Row(form, 14, 19, 60), "╚════════════════════════════════════════╝");
  EXPECT_EQ(AttrAt(form, 61, 10), 0x0F);  // the shadow
  EXPECT_EQ(Row(form, 25), std::string(34, ' ') + "Регистрация" + std::string(35, ' '));
  EXPECT_EQ(AttrAt(form, 35, 25), 0x71);
  EXPECT_TRUE(form.cursor_visible);
  EXPECT_EQ(form.cursor_x, 18);  // window-relative
  EXPECT_EQ(form.cursor_y, 2);

  // Waiting for Space: the three values in red, the cursor off, the prompt.
  const auto& done = result.screens.back();
  EXPECT_EQ(Row(done, 8, 37, 47), "Неизвестный");
  EXPECT_EQ(Row(done, 10, 37, 47), "Неизвестная");
  EXPECT_EQ(Row(done, 12, 37, 42), "Noname");
  EXPECT_EQ(AttrAt(done, 37, 12), 0x74);
  EXPECT_FALSE(done.cursor_visible);
  EXPECT_TRUE(Row(done, 25).starts_with("                       Нажмите < ПРОБЕЛ > для продолжения"));

  // Space closes the window (the blank screen comes back) and shows the cursor.
  EXPECT_EQ(Row(result.final_screen, 8, 19, 61), std::string(43, ' '));
  EXPECT_TRUE(result.final_screen.cursor_visible);
}

TEST(RegisterUser, TypedValuesAreUsedUnchanged) {
  struct Case {
    const char* name;
    const char* group;
    const char* base;
    const char* file;  // as the file system names it
  };
  const Case cases[] = {
      {"Иванов И.И.", "РТ-21", "report", "report.res"},
      {" Петров ", "группа 5", "report.txt", "report.txt.res"},  // blanks kept, extension kept
      {"Сидоров", "РТ-22", "отчет", "отчет.res"},                // Russian letters in UTF-8 on disk
  };
  for (const auto& c : cases) {
    TempDir dir;
    auto result = Register(Type(c.name) + Enter() + Type(c.group) + Enter() + Type(c.base) + Enter() + Space());
    ASSERT_TRUE(result.finished) << c.base;
    EXPECT_EQ(shell::Run().ReportFileName, c.file);
    ASSERT_TRUE(dir.Exists(c.file)) << c.file;
    EXPECT_EQ(dir.Read(c.file), ExpectedHeader(c.name, c.group)) << c.file;
  }
}

// A results file of an earlier session: a box asks what to do with it, and
// Enter keeps it, the new session added at its end.
TEST(RegisterUser, AnExistingResultsFileIsKeptByDefaultReplacedOrLeftForAnotherName) {
  const std::string earlier = ExpectedHeader("Петров", "РТ-1") + std::string(5000, 'x') + "\r\n";
  const std::string now = ExpectedHeader("Неизвестный", "Неизвестная");
  struct Case {
    const char* what;
    Keys choice;
    const char* file;            // the file registered
    std::string noname_after;    // Noname.res afterwards
    std::string registered;      // the registered file afterwards
  };
  const Case cases[] = {
      {"Enter keeps it", Enter(), "Noname.res", earlier + now, earlier + now},
      {"the second choice replaces it", Down() + Enter(), "Noname.res", now, now},
      {"the third asks for another name", Down(2) + Enter() + Type("other") + Enter(), "other.res", earlier, now},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.Write("Noname.res", earlier);
    auto result = Register(Enter(3) + c.choice + Space());
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(shell::Run().ReportFileName, c.file);
    EXPECT_EQ(dir.Read("Noname.res"), c.noname_after);
    EXPECT_EQ(dir.Read(c.file), c.registered);

    // The box: a list of three under the form, the first highlighted, the
    // row-25 prompt of a choice.
    const auto& box = result.screens[3];
    EXPECT_TRUE(Shows(box, "ФАЙЛ ОТЧЕТА УЖЕ ЕСТЬ")) << ScreenText(box);
    EXPECT_EQ(Row(box, 17, 28, 51), " ДОПИСАТЬ В КОНЕЦ ФАЙЛА ");
    EXPECT_EQ(AttrAt(box, 28, 17), 0x20);  // highlighted: black on green
    EXPECT_EQ(Row(box, 18, 28, 51), "     ЗАМЕНИТЬ ФАЙЛ      ");
    EXPECT_EQ(AttrAt(box, 28, 18), 0x70);
    EXPECT_EQ(Row(box, 19, 28, 51), "   ВВЕСТИ ДРУГОЕ ИМЯ    ");
    EXPECT_TRUE(Row(box, 25).find("Вверх, Вниз и ENTER") != std::string::npos);
    // The form is whole when the box has gone.
    EXPECT_EQ(Row(result.screens.back(), 16, 28, 54), std::string(27, ' ')) << ScreenText(result.screens.back());
  }
}

// Something other than a regular file under the name is never opened for
// writing, let alone cut short: told, and another name asked for.
TEST(RegisterUser, ALinkAFifoOrAFolderOfThatNameIsLeftAloneAndAnotherNameAsked) {
  struct Case {
    const char* what;
    std::function<void(const TempDir&)> make;
    const char* told;
  };
  const Case cases[] = {
      {"a symbolic link to a file",
       [](const TempDir& d) {
         d.Write("target", "precious");
         ::symlink("target", (d.path() / "Noname.res").c_str());
       },
       "это символическая ссылка, она не тронута"},
      {"a dangling symbolic link", [](const TempDir& d) { ::symlink("nowhere", (d.path() / "Noname.res").c_str()); },
       "это символическая ссылка, она не тронута"},
      {"a FIFO", [](const TempDir& d) { ::mkfifo((d.path() / "Noname.res").c_str(), 0600); },
       "это именованный канал, а не файл"},
      {"a folder", [](const TempDir& d) { std::filesystem::create_directory(d.path() / "Noname.res"); },
       "это каталог"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    c.make(dir);
    auto result = Register(Enter(3) + Space() + Type("good") + Enter() + Space());
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(shell::Run().ReportFileName, "good.res");
    EXPECT_EQ(dir.Read("good.res"), ExpectedHeader("Неизвестный", "Неизвестная"));
    bool told = false;
    for (const auto& s : result.screens) told = told || (Shows(s, "Noname.res") && Shows(s, c.told));
    EXPECT_TRUE(told);
    if (dir.Exists("target")) {
      EXPECT_EQ(dir.Read("target"), "precious");
    }
    EXPECT_FALSE(dir.Exists("nowhere"));
  }
}

TEST(RegisterUser, ANameLongerThanTheFieldIsRefusedNotCut) {
  TempDir dir;
  const std::string long_name(24, 'a');  // the field shows 23
  auto result = Register(Enter(2) + Type(long_name) + Enter() + Space() + Type(std::string(23, 'b')) + Enter() +
                         Space());
  ASSERT_TRUE(result.finished);
  EXPECT_EQ(shell::Run().ReportFileName, std::string(23, 'b') + ".res");
  EXPECT_FALSE(dir.Exists(long_name + ".res"));
  EXPECT_FALSE(dir.Exists(std::string(23, 'a') + ".res"));
  bool told = false;
  for (const auto& s : result.screens)
    told = told || (Shows(s, "Слишком длинное имя файла отчета:") && Shows(s, "допускается не более 23 знаков"));
  EXPECT_TRUE(told);
}

// The form drawn again after a refused name shows a long user's name as its
// field did: inside the window, never wrapped over the rows below or the frame.
TEST(RegisterUser, TheFormDrawnAgainKeepsALongNameInsideItsWindow) {
  TempDir dir;
  const std::string name(126, 'n');
  auto result =
      Register(Type(name) + Enter() + Enter() + Type(std::string(24, 'a')) + Enter() + Space() + Enter() + Space());
  ASSERT_TRUE(result.finished);
  EXPECT_EQ(shell::Run().ReportFileName, "Noname.res");
  EXPECT_NE(dir.Read("Noname.res").find(std::string("ВАШЕ ИМЯ     : "_cp) + name + "\r\n"), std::string::npos)
      << "the name is kept whole";
  // (The name's row is 8; the Enter of a file name that fills its field to the
  // window's edge scrolls the form a row up until the form is drawn again.)
  for (std::size_t k = 0; k < result.screens.size(); ++k) {
    const auto& s = result.screens[k];
    for (int r = 9; r <= 25; ++r) EXPECT_EQ(Row(s, r).find("nnn"), std::string::npos) << "screen " << k << " row " << r;
    for (int r : {7, 8}) EXPECT_EQ(Row(s, r, 60, 80).find('n'), std::string::npos) << "screen " << k << " row " << r;
  }
}

// A header that does not fit (a full disk, here a file-size limit) leaves no
// empty file behind, and the name is asked again.
TEST(RegisterUser, AFailedRegistrationLeavesNoFileBehind) {
  TempDir dir;
  SessionResult result;
  {
    testing_support::FileSizeLimit limit(10);
    result = Register(Enter(3) + Space() + Esc());
  }
  EXPECT_FALSE(result.finished);  // the script ends while the name is asked again
  EXPECT_FALSE(dir.Exists("Noname.res"));
  bool told = false;
  for (const auto& s : result.screens) told = told || Shows(s, "файл превысил допустимый размер");
  EXPECT_TRUE(told);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 0);
}

TEST(RegisterUser, AFileThatCannotBeCreatedIsReportedAndTheNameAskedAgain) {
  TempDir dir;
  auto result = Register(Type("Иванов") + Enter() + Type("РТ-21") + Enter() + Type("нет/отчет") + Enter() +
                         Space() + Type("good") + Enter() + Space());
  ASSERT_TRUE(result.finished);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "нет"));
  EXPECT_EQ(shell::Run().ReportFileName, "good.res");
  EXPECT_EQ(dir.Read("good.res"), ExpectedHeader("Иванов", "РТ-21"));

  // The red box names the file and the reason.
  std::size_t alert = 0;
  while (alert < result.screens.size() && !Shows(result.screens[alert], "Не удалось создать файл:")) ++alert;
  ASSERT_LT(alert + 1, result.screens.size());
  const auto& box = result.screens[alert];
  EXPECT_TRUE(Shows(box, "нет/отчет.res"));
  EXPECT_TRUE(Shows(box, "нет такого файла или каталога"));
  EXPECT_TRUE(Shows(box, "Введите другое имя файла отчета"));
  EXPECT_EQ(AttrAt(box, 40, 12) >> 4, 4);  // white on red
  EXPECT_TRUE(Row(box, 25).find("ПРОБЕЛ") != std::string::npos);

  // Then only the file name is asked again: name and group stay, the field
  // is empty, the status line is back.
  const auto& again = result.screens[alert + 1];
  EXPECT_EQ(Row(again, 8, 37, 42), "Иванов");
  EXPECT_EQ(Row(again, 10, 37, 41), "РТ-21");
  EXPECT_EQ(Row(again, 12, 37, 59), std::string(23, ' '));
  EXPECT_EQ(Row(again, 12, 22, 36), "ФАЙЛ ОТЧЕТА  : ");
  EXPECT_EQ(again.cursor_x, 18);  // window-relative
  EXPECT_EQ(again.cursor_y, 6);
  EXPECT_TRUE(again.cursor_visible);
  EXPECT_TRUE(Row(again, 25).find("Регистрация") != std::string::npos);
}

// As an ordinary user (permissions do not bind the superuser), in a child.
TEST(RegisterUser, AFolderWithoutWritePermissionIsReported) {
  const ChildResult child = RunAsOrdinaryUser([] {
    std::filesystem::create_directory("locked");
    ::chmod("locked", 0500);
    auto result = Register(Enter(2) + Type("locked/r") + Enter() + Space() + Enter() + Space());
    ::chmod("locked", 0700);
    if (!result.finished) return std::string("registration did not finish");
    bool told = false;
    for (const auto& s : result.screens) told = told || (Shows(s, "locked/r.res") && Shows(s, "нет прав доступа"));
    std::string problems;
    if (!told) problems += "the folder that cannot be written to was not told; ";
    if (shell::Run().ReportFileName != "Noname.res")
      problems += "the second name was not taken: " + shell::Run().ReportFileName;
    return problems;
  });
  if (!child.skipped.empty()) GTEST_SKIP() << child.skipped;
  EXPECT_EQ(child.problems, "");
}

TEST(FileBesideResults, LastThreeCharactersReplaced) {
  struct Case {
    const char *results, *extension, *expected;
  };
  const Case cases[] = {
      {"Noname.res", "pcx", "Noname.pcx"},
      {"Noname.res", "png", "Noname.png"},
      {"отчет.res", "pcx", "отчет.pcx"},
      {"dir/a.res", "pcx", "dir/a.pcx"},
      {"ab", "pcx", "pcx"},  // shorter than three characters
      {"", "pcx", "pcx"},
      {"abc", "pcx", "pcx"},
      {"отч", "pcx", "pcx"},  // three characters in six bytes
      {"xотч", "pcx", "xpcx"},
  };
  for (const Case& c : cases) EXPECT_EQ(shell::FileBesideResults(c.results, c.extension), c.expected) << c.results;
}

}  // namespace
