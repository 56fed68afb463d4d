#include "shell/report.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "core/cp866.h"
#include "doubles/headless_device.h"
#include "support/file_size_limit.h"
#include "support/report_lines.h"
#include "support/session.h"
#include "tui/console.h"

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

// What the files looked like each time the program waited for a key.
struct FileState {
  bool scratch_exists = false;
  std::string scratch;  // work.tmp's bytes, when it is a regular file
  unsigned scratch_mode = 0;
  std::string results;  // the results file's bytes
};

// A headless console that also records the files at every key wait, and can
// run something there (another user touching the folder while the pager shows).
class WatchingDevice : public doubles::HeadlessDevice {
 public:
  using HeadlessDevice::HeadlessDevice;
  platform::Key ReadKey() override {
    FileState state;
    struct stat st {};
    if (::lstat("work.tmp", &st) == 0) {
      state.scratch_exists = true;
      state.scratch_mode = st.st_mode & 07777;
      if (S_ISREG(st.st_mode)) state.scratch = FileBytes("work.tmp");
    }
    state.results = FileBytes(shell::Run().ReportFileName);
    states.push_back(state);
    if (on_wait) on_wait(states.size());
    return HeadlessDevice::ReadKey();
  }
  std::vector<FileState> states;
  std::function<void(std::size_t)> on_wait;
};

struct Published {
  std::vector<platform::ScreenBuffer> screens;
  std::vector<FileState> states;
  bool finished = false;
  std::size_t keys_left = 0;
};

Published Publish(const Keys& keys, std::function<void(std::size_t)> on_wait = {});

const shell::Lines& ScreenVersion() {
  static const shell::Lines lines = {"        ОТЧЕТ НА ЭКРАНЕ"_cp, "  строка два"_cp, "  строка три"_cp};
  return lines;
}
const shell::Lines& FileVersion() {
  static const shell::Lines lines = {"     ОТЧЕТ В ФАЙЛЕ"_cp, "  ----"};
  return lines;
}
const std::string kHeader = "HEADER\r\n";

Published Publish(const Keys& keys, std::function<void(std::size_t)> on_wait) {
  WatchingDevice device(keys);
  device.on_wait = std::move(on_wait);
  tui::AttachConsole(&device);
  Published run;
  try {
    shell::PublishReport(ScreenVersion(), FileVersion());
    run.finished = true;
  } catch (const doubles::ScriptExhausted&) {
  }
  tui::AttachConsole(nullptr);
  run.screens = device.Screens();
  run.states = device.states;
  run.keys_left = device.KeysLeft();
  return run;
}

// A folder with a registered results file holding its header.
struct Folder {
  TempDir dir;
  Folder() {
    dir.Write("r.res", kHeader);
    shell::Run().ReportFileName = "r.res";
  }
};

bool ShowsReport(const platform::ScreenBuffer& s) {
  return Row(s, 1).find("ВЫВОД РЕЗУЛЬТАТОВ РАСЧЕТА") != std::string::npos &&
         Row(s, 2, 2, 24) == "        ОТЧЕТ НА ЭКРАНЕ" && Row(s, 4, 2, 13) == "  строка три";
}

TEST(PublishReport, TheFileVersionIsAppendedBeforeTheScratchFileIsShownAndErased) {
  Folder f;
  auto run = Publish(Esc());
  ASSERT_TRUE(run.finished);
  ASSERT_EQ(run.screens.size(), 1u);  // the pager, and no message box
  EXPECT_TRUE(ShowsReport(run.screens[0]));
  // While the pager shows: work.tmp holds the screen version, readable by us
  // alone, and the report the user sees is in the results file already (a
  // terminal closed now loses nothing).
  ASSERT_EQ(run.states.size(), 1u);
  EXPECT_TRUE(run.states[0].scratch_exists);
  EXPECT_EQ(run.states[0].scratch, ReportBytes(ScreenVersion()));
  EXPECT_EQ(run.states[0].scratch_mode, 0600u);
  EXPECT_EQ(run.states[0].results, kHeader + ReportBytes(FileVersion()));
  // After it: work.tmp gone, the file version behind the header.
  EXPECT_FALSE(f.dir.Exists("work.tmp"));
  EXPECT_EQ(f.dir.Read("r.res"), kHeader + ReportBytes(FileVersion()));

  // A second report follows the first.
  Publish(Esc());
  EXPECT_EQ(f.dir.Read("r.res"), kHeader + ReportBytes(FileVersion()) + ReportBytes(FileVersion()));
}

TEST(PublishReport, AWorkTmpLeftFromAnEarlierRunIsReplaced) {
  Folder f;
  f.dir.Write("work.tmp", "old report of ours\r\n");
  auto run = Publish(Esc());
  ASSERT_TRUE(run.finished);
  ASSERT_EQ(run.screens.size(), 1u);  // no message: it was ours to replace
  EXPECT_EQ(run.states[0].scratch, ReportBytes(ScreenVersion()));
  EXPECT_FALSE(f.dir.Exists("work.tmp"));
}

// work.tmp that is not ours to write: the report is shown from memory after a
// red box, still appended, and the thing called work.tmp is left as it was.
TEST(PublishReport, AWorkTmpThatIsNotOursIsLeftAloneAndTheReportStillShown) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& folder)> prepare;
    std::function<void(const fs::path& folder)> check;  // left as it was
    const char* reason;
  };
  const Case cases[] = {
      {"link to a file elsewhere",
       [](const fs::path& d) {
         fs::create_directory(d / "elsewhere");
         std::ofstream(d / "elsewhere" / "target") << "precious";
         fs::create_symlink(d / "elsewhere" / "target", d / "work.tmp");
       },
       [](const fs::path& d) {
         EXPECT_TRUE(fs::is_symlink(d / "work.tmp"));
         EXPECT_EQ(FileBytes((d / "elsewhere" / "target").string()), "precious");
       },
       "символическая ссылка"},
      {"link to a file that does not exist yet",
       [](const fs::path& d) { fs::create_symlink(d / "planted", d / "work.tmp"); },
       [](const fs::path& d) {
         EXPECT_TRUE(fs::is_symlink(d / "work.tmp"));
         EXPECT_FALSE(fs::exists(d / "planted"));
       },
       "символическая ссылка"},
      {"a folder named work.tmp",
       [](const fs::path& d) {
         fs::create_directory(d / "work.tmp");
         std::ofstream(d / "work.tmp" / "inside") << "kept";
       },
       [](const fs::path& d) { EXPECT_TRUE(fs::exists(d / "work.tmp" / "inside")); },
       "это каталог"},
  };
  for (const auto& c : cases) {
    Folder f;
    c.prepare(f.dir.path());
    auto run = Publish(Space() + Esc());
    ASSERT_TRUE(run.finished) << c.name;
    EXPECT_EQ(run.keys_left, 0u) << c.name;
    ASSERT_EQ(run.screens.size(), 2u) << c.name;
    const auto& box = run.screens[0];
    EXPECT_TRUE(Shows(box, "Не удалось создать файл:")) << c.name << "\n" << ScreenText(box);
    EXPECT_TRUE(Shows(box, "work.tmp")) << c.name;
    EXPECT_TRUE(Shows(box, c.reason)) << c.name << "\n" << ScreenText(box);
    EXPECT_TRUE(Shows(box, "Отчет будет показан и записан в файл результатов")) << c.name;
    EXPECT_TRUE(ShowsReport(run.screens[1])) << c.name;
    c.check(f.dir.path());
    EXPECT_EQ(f.dir.Read("r.res"), kHeader + ReportBytes(FileVersion())) << c.name;
  }
}

TEST(PublishReport, SomebodyElsesWorkTmpIsLeftAlone) {
  Folder f;
  f.dir.Write("work.tmp", "another user's report");
  if (::chown("work.tmp", 65534, 65534) != 0 || ::geteuid() == 65534)
    GTEST_SKIP() << "cannot give a file to another user here";
  auto run = Publish(Space() + Esc());
  ASSERT_TRUE(run.finished);
  EXPECT_TRUE(Shows(run.screens[0], "файл принадлежит другому пользователю"));
  EXPECT_TRUE(ShowsReport(run.screens[1]));
  EXPECT_EQ(f.dir.Read("work.tmp"), "another user's report");
  EXPECT_EQ(f.dir.Read("r.res"), kHeader + ReportBytes(FileVersion()));
}

TEST(PublishReport, AWorkTmpReplacedWhileThePagerShowsIsNotErased) {
  Folder f;
  auto run = Publish(Esc(), [](std::size_t) {
    ::unlink("work.tmp");
    std::ofstream("work.tmp") << "not ours";
  });
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(f.dir.Read("work.tmp"), "not ours");
}

TEST(PublishReport, AResultsFileThatCannotBeAppendedToIsReportedAndTheProgramGoesOn) {
  Folder f;
  shell::Run().ReportFileName = "missing-folder/r.res";
  auto run = Publish(Space() + Esc());
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.keys_left, 0u);
  // Told before the pager shows the report.
  ASSERT_GE(run.screens.size(), 2u);
  const auto& box = run.screens[0];
  const auto& pager = run.screens[1];
  EXPECT_TRUE(Shows(box, "Не удалось дописать файл:")) << ScreenText(box);
  EXPECT_TRUE(Shows(box, "missing-folder/r.res"));
  EXPECT_TRUE(Shows(box, "нет такого файла или каталога"));
  EXPECT_TRUE(Shows(box, "Этот отчет в файл результатов не попал"));
  EXPECT_TRUE(ShowsReport(pager));
  EXPECT_FALSE(f.dir.Exists("work.tmp"));
  EXPECT_FALSE(fs::exists(f.dir.path() / "missing-folder"));
}

// Whatever ends the call -- here the key script running out while the red box
// of a failed append waits, before the pager -- the scratch report takes
// work.tmp and its descriptor with it.
TEST(PublishReport, WorkTmpIsErasedAndClosedWhenTheCallEndsByAnException) {
  auto open_descriptors = [] {
    std::size_t n = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) n += entry.is_symlink() ? 1 : 0;
    return n;
  };
  Folder f;
  shell::Run().ReportFileName = "missing-folder/r.res";
  const std::size_t before = open_descriptors();
  auto run = Publish({});
  EXPECT_FALSE(run.finished);
  ASSERT_EQ(run.screens.size(), 1u);
  EXPECT_TRUE(Shows(run.screens[0], "Не удалось дописать файл:")) << ScreenText(run.screens[0]);
  EXPECT_TRUE(run.states[0].scratch_exists);  // written before the append
  EXPECT_FALSE(f.dir.Exists("work.tmp"));
  EXPECT_EQ(open_descriptors(), before);
}

// The results file registration made, changed under the program: the next
// report notices, says so in the red box, and writes into nothing else -- not
// the file a link leads to, not a file put in its place.
TEST(PublishReport, AResultsFileRemovedOrReplacedIsToldAndNothingElseIsWritten) {
  struct Case {
    const char* what;
    std::function<void()> change;
    const char* told;
  };
  const Case cases[] = {
      {"removed", [] { ::unlink("r.res"); }, "файла больше нет: его удалили или переименовали"},
      {"replaced by a link",
       [] {
         ::unlink("r.res");
         ::symlink("target", "r.res");
       },
       "файл подменен: это символическая ссылка, она не тронута"},
      {"replaced by another file",
       [] {
         ::rename("r.res", "kept.res");
         std::ofstream("r.res") << "another";
       },
       "файл подменен: на его месте другой файл, он не тронут"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Folder f;
    f.dir.Write("target", "target");
    struct stat st {};
    ASSERT_EQ(::stat("r.res", &st), 0);
    shell::Run().RegisteredFileName = "r.res";
    shell::Run().RegisteredFile = {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
    shell::Run().RegisteredFileHeld = core::HeldFile::Hold("r.res", shell::Run().RegisteredFile);
    c.change();
    auto run = Publish(Space() + Esc());
    ASSERT_TRUE(run.finished);
    ASSERT_GE(run.screens.size(), 2u);
    EXPECT_TRUE(Shows(run.screens[0], "Не удалось дописать файл:")) << ScreenText(run.screens[0]);
    EXPECT_TRUE(Shows(run.screens[0], c.told)) << ScreenText(run.screens[0]);
    EXPECT_TRUE(ShowsReport(run.screens[1]));
    EXPECT_EQ(f.dir.Read("target"), "target");
    if (f.dir.Exists("kept.res")) {
      EXPECT_EQ(f.dir.Read("r.res"), "another");
    }
    EXPECT_FALSE(std::string(c.what) == "removed" && f.dir.Exists("r.res"));
    shell::Run() = shell::RunState{};
  }
}

// A disk that fills up: writes beyond a size limit fail.  A half-written
// work.tmp is erased and the report shown from memory; the failed append is
// reported too.
TEST(PublishReport, WritesThatFailHalfwayAreReported) {
  Folder f;
  Published run;
  {
    testing_support::FileSizeLimit small(12);  // room for the header, not for a report
    run = Publish(Space() + Space() + Esc());
  }

  ASSERT_TRUE(run.finished);
  ASSERT_EQ(run.screens.size(), 3u);
  EXPECT_TRUE(Shows(run.screens[0], "Не удалось записать файл:")) << ScreenText(run.screens[0]);
  EXPECT_TRUE(Shows(run.screens[0], "work.tmp"));
  EXPECT_TRUE(Shows(run.screens[1], "Не удалось дописать файл:"));
  EXPECT_FALSE(run.states[2].scratch_exists);  // nothing half-written is shown
  EXPECT_TRUE(ShowsReport(run.screens[2]));
  EXPECT_FALSE(f.dir.Exists("work.tmp"));
}

TEST(ShowFileError, ShowsActionNameAndReasonInTheRedBoxAndRestoresTheScreen) {
  auto result = RunWithKeys(Space(), [] {
    shell::ShowFileError("Не удалось создать файл"_cp, "папка/отчет.res", "нет прав доступа"_cp);
  });
  ASSERT_TRUE(result.finished);
  const auto& box = result.screens[0];
  EXPECT_TRUE(Shows(box, "Не удалось создать файл:"));
  EXPECT_TRUE(Shows(box, "папка/отчет.res"));  // a UTF-8 file name shown in its letters
  EXPECT_TRUE(Shows(box, "нет прав доступа"));
  EXPECT_EQ(Row(result.final_screen, 12), std::string(80, ' '));
}

TEST(DisplayFileName, TurnsTheFileSystemsLettersIntoScreenLetters) {
  EXPECT_EQ(shell::DisplayFileName("Noname.res"), "Noname.res");
  EXPECT_EQ(shell::DisplayFileName("отчет.res"), "отчет.res"_cp.view());
  EXPECT_EQ(shell::DisplayFileName("a€b\xFF.res"), "a?b?.res");  // no screen letter, broken bytes
}

}  // namespace
