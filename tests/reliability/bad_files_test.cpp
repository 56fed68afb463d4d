// Damaged input files and files that cannot be written, each with the outcome
// the user must get: a clear message where the user must know, the program
// going on, no raw control character on the terminal, and nothing already in
// the results file lost.
#include <gtest/gtest.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/program.h"
#include "core/cp866.h"
#include "core/data_files.h"
#include "core/text_file.h"
#include "dialogue/choose_transistor.h"
#include "doubles/headless_device.h"
#include "platform/signal_cleanup.h"
#include "shell/report.h"
#include "support/child_process.h"
#include "support/session.h"
#include "tui/console.h"
#include "tui/help_viewer.h"

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string Shipped(const std::string& name) { return ReadFile(fs::path(TAVIK_SOURCE_DIR) / "data" / name); }

std::vector<std::string> CrLfLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::string Joined(const std::vector<std::string>& lines, std::string_view end) {
  std::string out;
  for (const auto& line : lines) out += line + std::string(end);
  return out;
}

// A cell the terminal shows as it is: the glyph of every CP866 code is a
// printable character, never a control character of the terminal.
bool Printable(char32_t g) { return g >= 0x20 && g != 0x7F && !(g >= 0x80 && g <= 0x9F); }

// The first screen on which no cell would reach the terminal as a control
// character, or nothing.
std::optional<std::size_t> ScreenWithControlCharacter(const std::vector<platform::ScreenBuffer>& screens) {
  for (std::size_t k = 0; k < screens.size(); ++k)
    for (int row = 1; row <= platform::kScreenRows; ++row)
      for (int column = 1; column <= platform::kScreenColumns; ++column)
        if (!Printable(core::Cp866Glyph(screens[k].At(column, row).ch))) return k;
  return std::nullopt;
}

bool AnyShows(const std::vector<platform::ScreenBuffer>& screens, std::string_view text) {
  for (const auto& s : screens)
    if (Shows(s, text)) return true;
  return false;
}

// The CP866 bytes of screen row `row` from `column`, `length` cells.
std::string CellBytes(const platform::ScreenBuffer& s, int column, int row, int length) {
  std::string out;
  for (int c = column; c < column + length && c <= platform::kScreenColumns; ++c)
    out += static_cast<char>(s.At(c, row).ch);
  return out;
}

TEST(TerminalGlyphs, EveryCp866CodeHasAPrintableGlyph) {
  for (int code = 0; code < 256; ++code)
    EXPECT_TRUE(Printable(core::Cp866Glyph(static_cast<std::uint8_t>(code)))) << code;
}

// ---------------------------------------------------------------------------
// Catalogues

constexpr int kListColumn = dialogue::kBipolarListLeft;   // first cell of a list line
constexpr int kFirstListRow = dialogue::kListTopRow + 1;  // under the column header

TEST(BadCatalogues, EachIsListedOrReplacedByTheFormAndTheProgramGoesOn) {
  const std::string shipped = Shipped("tavik_b.dat");
  const std::vector<std::string> lines = CrLfLines(shipped);
  std::vector<std::string> long_lines, many;
  for (const auto& line : lines) long_lines.push_back(line + std::string(300 - line.size(), '9'));
  for (int i = 1; i <= 25; ++i) many.push_back("Т" + std::to_string(100 + i) + "     n-p-n  100    250  500     7   3   5");
  for (auto& line : many) line = core::Utf8ToCp866(line);
  std::vector<std::string> escapes = lines;
  escapes[0].insert(3, "\x1b[2J\x1b]0;x\x07\x9b" "31m");

  struct Case {
    const char* name;
    std::optional<std::string> bytes;  // nullopt: no file
    bool form;                         // the catalogue is replaced by the new-transistor form
    std::string first_line;            // the list's first line as the cells must hold it
  };
  // Without a catalogue of its own the folder falls back on the installed one.
  const fs::path installed = fs::path(core::InstalledDataDir()) / "tavik_b.dat";
  const bool has_installed = fs::is_regular_file(installed);
  const Case cases[] = {
      {"missing", std::nullopt, !has_installed, has_installed ? CrLfLines(ReadFile(installed)).at(0) : ""},
      {"empty", std::string(), true, ""},
      {"binary", std::string("\x00\x01\x1b[31m\xff\xfe\x7f\x80\x9b\x0e\x0f", 13) + std::string(500, '\x1b'), false,
       std::string("\x00\x01\x1b[31m\xff\xfe\x7f\x80\x9b\x0e\x0f", 13)},
      {"300-character lines", Joined(long_lines, "\r\n"), false, lines[0]},
      {"25 lines", Joined(many, "\r\n"), false, many[0]},
      {"LF only", Joined(lines, "\n"), false, lines[0]},
      {"CR LF", shipped, false, lines[0]},
      {"no final line end", shipped.substr(0, shipped.size() - 2), false, lines[0]},
      {"terminal escape sequences", Joined(escapes, "\r\n"), false, escapes[0]},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    if (c.bytes) dir.Write("tavik_b.dat", *c.bytes);
    // Enter picks the first line; the form (if it comes) takes its defaults.
    // In the long list 20 Downs scroll to its last line and wrap to the first.
    // A catalogue found nowhere is said in a red box first, which Space closes.
    const bool not_found = !c.bytes && !has_installed;
    const Keys keys = (not_found ? Space() : Keys{}) +
                      (c.bytes && c.bytes->find("Т121"_cp) != std::string::npos ? Down(20) : Keys{}) + Enter(9) +
                      Space();
    catalogue::BipolarTransistor t;
    auto run = RunWithKeys(keys, [&] { t = dialogue::ChooseBipolarTransistor(); });
    ASSERT_TRUE(run.finished) << "the program goes on";
    ASSERT_FALSE(run.screens.empty());
    if (auto k = ScreenWithControlCharacter(run.screens)) ADD_FAILURE() << "screen " << *k;
    EXPECT_EQ(AnyShows(run.screens, "Каталог транзисторов не найден:"), not_found);
    if (c.form) {
      EXPECT_TRUE(AnyShows(run.screens, "Каталог tavik_b.dat отсутствует или пуст"));
      EXPECT_EQ(t.name, "Неизвес. "_cp.view());
    } else {
      const auto& list = run.screens[0];
      EXPECT_TRUE(Shows(list, "ВЫБОР ТРАНЗИСТОРА"));
      // The line's bytes in the cells (every list here is at least 20 wide).
      const std::size_t shown = std::min<std::size_t>(c.first_line.size(), 20);
      EXPECT_EQ(CellBytes(list, kListColumn, kFirstListRow, static_cast<int>(shown)), c.first_line.substr(0, shown));
      // Of a longer file only its first 20 lines are offered: the 21st never shows.
      for (const auto& s : run.screens) EXPECT_FALSE(Shows(s, "Т121")) << ScreenText(s);
      EXPECT_EQ(t.name, c.first_line.substr(0, std::min<std::size_t>(9, c.first_line.size())));
    }
    if (c.bytes) {
      EXPECT_EQ(dir.Read("tavik_b.dat"), *c.bytes) << "a catalogue is only read";
    }
  }
}

TEST(BadCatalogues, LineEndsOfEveryKindGiveTheSameList) {
  const std::string shipped = Shipped("tavik_p.dat");
  const auto lines = CrLfLines(shipped);
  std::vector<platform::ScreenBuffer> lists;
  for (const std::string& bytes : {shipped, Joined(lines, "\n"), Joined(lines, "\r"), shipped.substr(0, shipped.size() - 2)}) {
    TempDir dir;
    dir.Write("tavik_p.dat", bytes);
    auto run = RunWithKeys(Enter(), [] { dialogue::ChooseFieldEffectTransistor(); });
    ASSERT_TRUE(run.finished);
    lists.push_back(run.screens.at(0));
  }
  for (std::size_t k = 1; k < lists.size(); ++k) EXPECT_EQ(ScreenText(lists[k]), ScreenText(lists[0])) << k;
}

// ---------------------------------------------------------------------------
// The help file

TEST(BadHelpFiles, EachIsShownAsFarAsItGoesAndEscLeaves) {
  std::string over_100, open_marks, binary;
  for (int i = 1; i <= 130; ++i) over_100 += "line " + std::to_string(i) + "\r\n";
  open_marks = "before ~04 red to the end\r\n~14 yellow ~ white ~99 grey\r\n";
  for (int i = 0; i < 2000; ++i) binary += static_cast<char>((i * 37) % 256);
  struct Case {
    const char* name;
    std::optional<std::string> bytes;
    std::function<void(const SessionResult&)> check;
  };
  const Case cases[] = {
      {"missing", std::nullopt,
       [](const SessionResult& run) {
         const auto& s = run.screens.at(0);
         EXPECT_TRUE(Shows(s, "ESC - Выход"));
         // Without a file of its own the folder falls back on the installed one.
         if (fs::is_regular_file(fs::path(core::InstalledDataDir()) / "tavik.hlp")) {
           EXPECT_FALSE(Shows(s, "Файл помощи не найден"));
           return;
         }
         // Else the red box over the empty viewer says so.
         EXPECT_TRUE(Shows(s, "Файл помощи не найден:"));
         for (int row = 3; row <= 5; ++row) EXPECT_EQ(Row(s, row), std::string(80, ' ')) << row;
         EXPECT_EQ(AttrAt(s, 10, 4) >> 4, 1) << "an empty blue text area";
       }},
      {"over 100 lines", over_100,
       [](const SessionResult& run) {
         // End shows lines 81-100: line 100 is the last one there is.
         const auto& end = run.screens.at(1);
         EXPECT_EQ(Row(end, 3, 4, 10), "line 81");
         EXPECT_EQ(Row(end, 22, 4, 11), "line 100");
         for (const auto& s : run.screens) EXPECT_FALSE(Shows(s, "line 101"));
       }},
      {"marks left open", open_marks,
       [](const SessionResult& run) {
         const auto& s = run.screens.at(0);
         EXPECT_EQ(Row(s, 3, 4, 27), "before red to the end   ");
         EXPECT_EQ(AttrAt(s, 11, 3), 0x14) << "red on blue up to the end of the line";
         EXPECT_EQ(AttrAt(s, 24, 3) & 0x70, 0x10);
         EXPECT_EQ(Row(s, 4, 4, 21), "yellow  white grey");
       }},
      {"binary", binary, [](const SessionResult&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    if (c.bytes) dir.Write("tavik.hlp", *c.bytes);
    auto run = RunWithKeys(Ext(platform::scan::kEnd) + Esc(), [] { tui::ShowHelp("tavik.hlp"); });
    ASSERT_TRUE(run.finished) << "Esc leaves";
    ASSERT_EQ(run.keys_left, 0u);
    if (auto k = ScreenWithControlCharacter(run.screens)) ADD_FAILURE() << "screen " << *k;
    c.check(run);
  }
}

// A help file or catalogue past the size no real one reaches is told in a red
// box, never read (a sparse file: nothing of it is on the disk).
TEST(BadDataFiles, OnesTooLargeToReadAreToldAndTheProgramGoesOn) {
  TempDir dir;
  for (const char* name : {"tavik.hlp", "tavik_b.dat"}) {
    dir.Write(name, "");
    fs::resize_file(dir.path() / name, core::kMaxTextFileBytes + 1);
  }
  const auto help = RunWithKeys(Esc(), [] { tui::ShowHelp("tavik.hlp"); });
  ASSERT_TRUE(help.finished);
  EXPECT_TRUE(Shows(help.screens.at(0), "Файл помощи не удалось прочитать:")) << ScreenText(help.screens.at(0));
  EXPECT_TRUE(Shows(help.screens.at(0), "файл слишком велик: больше 64 МБ"));

  // The catalogue's box first (Space closes it), then the new-transistor form.
  catalogue::BipolarTransistor t;
  const auto choice = RunWithKeys(Space() + Enter(9) + Space(), [&] { t = dialogue::ChooseBipolarTransistor(); });
  ASSERT_TRUE(choice.finished) << "the program goes on";
  const auto& box = choice.screens.at(0);
  EXPECT_TRUE(Shows(box, "Каталог транзисторов не удалось прочитать:")) << ScreenText(box);
  EXPECT_TRUE(Shows(box, "файл слишком велик: больше 64 МБ"));
  EXPECT_TRUE(Shows(box, "Параметры транзистора вводятся вручную"));
  EXPECT_EQ(t.name, "Неизвес. "_cp.view());
}

// ---------------------------------------------------------------------------
// The results file

// A headless console that runs something once when a screen first shows a
// text: the world changing under the program while it waits for a key.
class HookDevice : public doubles::HeadlessDevice {
 public:
  HookDevice(Keys keys, std::string when, std::function<void()> action)
      : HeadlessDevice(std::move(keys)), when_(std::move(when)), action_(std::move(action)) {}
  void Present(const platform::ScreenBuffer& screen) override {
    last_ = screen;
    HeadlessDevice::Present(screen);
  }
  platform::Key ReadKey() override {
    if (action_ && Shows(last_, when_)) {
      auto action = std::move(action_);
      action_ = nullptr;
      action();
      fired = true;
    }
    return HeadlessDevice::ReadKey();
  }
  bool fired = false;

 private:
  platform::ScreenBuffer last_{};
  std::string when_;
  std::function<void()> action_;
};

struct ProgramRun {
  std::vector<platform::ScreenBuffer> screens;
  int exit_code = -1;
  bool fired = false;
};

// The whole program with the keys; `action` runs while the pager first shows
// a report.
ProgramRun RunProgramWithHook(const Keys& keys, std::function<void()> action,
                              const std::string& when = "ВЫВОД РЕЗУЛЬТАТОВ РАСЧЕТА") {
  HookDevice device(keys, when, std::move(action));
  tui::AttachConsole(&device);
  shell::Run() = shell::RunState{};
  ProgramRun run;
  try {
    run.exit_code = app::RunProgram();
  } catch (const doubles::ScriptExhausted&) {
  }
  tui::AttachConsole(nullptr);
  run.screens = device.Screens();
  run.fired = device.fired;
  return run;
}

// From start-up: registration under `base`, then one Y-parameter report of a
// new transistor with the form's defaults (the folder's catalogue holds only
// the new-transistor line), message boxes (work.tmp, the results file) closed with Space, the pager left
// with Esc (Space does nothing there), and " Выход ".
Keys OneReportThenExit(std::string_view base) {
  return Space() + Esc() + Enter(2) + Type(base) + Enter() + Space() +  // registration
         Down(1) + Enter() + Enter() + Enter() + Space() +               // Y-parameters, bipolar, 10 MHz
         Enter() + Enter(8) + Space() +                                  // the new transistor's defaults
         Space() + Space() + Space() + Esc() +                           // message boxes, if any; the pager
         Down(8) + Enter();                                              // " Выход "
}

struct AppendCase {
  const char* name;
  std::function<void()> while_shown;  // what happens to the results file before the report
  std::vector<std::string> told;      // what the message box says (UTF-8)
};

// Runs the case in the current folder: the results file r.res must keep every
// byte it had when the working frequency was given (the report is appended
// before the pager shows it), the message must say what happened, and the
// program must go on to " Выход ".  An empty result is a pass.
std::string CheckAppendCase(const AppendCase& c) {
  std::ofstream("tavik_b.dat", std::ios::binary) << std::string("Ввод нового транзистора\r\n"_cp);
  std::string before;
  const ProgramRun run = RunProgramWithHook(
      OneReportThenExit("r"),
      [&] {
        before = ReadFile("r.res");
        c.while_shown();
      },
      "НАЖМИТЕ КЛАВИШУ <ПРОБЕЛ> ДЛЯ ПРОДОЛЖЕНИЯ");
  std::string problems;
  if (!run.fired) problems += "the report was never shown; ";
  if (run.exit_code != 0) problems += "the program did not go on to its exit; ";
  for (const auto& text : c.told)
    if (!AnyShows(run.screens, text)) problems += "no message \"" + text + "\"; ";
  struct stat st {};
  if (::stat("r.res", &st) == 0 && ReadFile("r.res") != before)
    problems += "the results file changed: it was " + std::to_string(before.size()) + " bytes, now " +
                std::to_string(st.st_size) + "; ";
  if (auto k = ScreenWithControlCharacter(run.screens)) problems += "control character on screen " + std::to_string(*k);
  return problems;
}

TEST(ResultsFile, AReportThatCannotBeAppendedIsToldAndNothingInTheFileIsLost) {
  const AppendCase cases[] = {
      // A full disk: a file-size limit that leaves room for part of the
      // report.  The part written is taken back.
      {"the disk fills up part of the way",
       [] {
         ::signal(SIGXFSZ, SIG_IGN);
         struct stat st {};
         ::stat("r.res", &st);
         rlimit limit{};
         ::getrlimit(RLIMIT_FSIZE, &limit);
         limit.rlim_cur = static_cast<rlim_t>(st.st_size) + 100;
         ::setrlimit(RLIMIT_FSIZE, &limit);
       },
       {"Не удалось дописать файл:", "файл превысил допустимый размер; недописанная часть удалена",
        "Этот отчет в файл результатов не попал"}},
      {"the disk is full",
       [] {
         ::signal(SIGXFSZ, SIG_IGN);
         struct stat st {};
         ::stat("r.res", &st);
         rlimit limit{};
         ::getrlimit(RLIMIT_FSIZE, &limit);
         limit.rlim_cur = static_cast<rlim_t>(st.st_size);
         ::setrlimit(RLIMIT_FSIZE, &limit);
       },
       {"Не удалось дописать файл:", "файл превысил допустимый размер", "Этот отчет в файл результатов не попал"}},
  };
  for (const AppendCase& c : cases) {
    SCOPED_TRACE(c.name);
    // In a child: the file-size limit and the signal disposition stay there.
    TempDir dir;
    EXPECT_EQ(RunInChild([&] { return CheckAppendCase(c); }).problems, "");
  }
}

// As an ordinary user, whom permissions bind: the results file made read-only
// while a report is shown; at registration a folder that does not exist and
// one the user may not write.
TEST(ResultsFile, FilesThatCannotBeWrittenAreToldAsAnOrdinaryUser) {
  const ChildResult child = RunAsOrdinaryUser([] {
    std::string problems = CheckAppendCase({"read-only results file", [] { ::chmod("r.res", 0444); },
                                            {"Не удалось дописать файл:", "нет прав доступа",
                                             "Этот отчет в файл результатов не попал"}});
    // Registration in a folder that does not exist or that the user may not
    // write: told, and the name asked again.
    ::mkdir("locked", 0500);
    const struct {
      const char* base;
      const char* reason;
    } registrations[] = {{"нет/r", "нет такого файла или каталога"}, {"locked/r", "нет прав доступа"}};
    for (const auto& r : registrations) {
      ::unlink("Noname.res");  // no earlier session's file to ask about
      const ProgramRun run = RunProgramWithHook(Space() + Esc() + Enter(2) + Type(r.base) + Enter() + Space() +
                                                    Enter() + Space() + Down(8) + Enter(),
                                                nullptr);
      const std::string where = std::string(" (") + r.base + "); ";
      if (run.exit_code != 0) problems += "registration did not go on" + where;
      if (!AnyShows(run.screens, std::string(r.base) + ".res") || !AnyShows(run.screens, r.reason))
        problems += "the file that cannot be created was not told" + where;
      if (shell::Run().ReportFileName != "Noname.res") problems += "the second name was not taken" + where;
    }
    ::chmod("locked", 0700);
    return problems;
  });
  if (!child.skipped.empty()) GTEST_SKIP() << child.skipped;
  EXPECT_EQ(child.problems, "");
}

// ---------------------------------------------------------------------------
// The scratch report and a signal

TEST(ScratchReport, ASignalWhileThePagerShowsRemovesWorkTmpButNoFilePutInItsPlace) {
  for (bool replaced : {false, true}) {
    SCOPED_TRACE(replaced ? "work.tmp replaced meanwhile" : "our work.tmp");
    TempDir dir;
    dir.Write("r.res", "");
    shell::Run().ReportFileName = "r.res";
    bool existed = false;
    HookDevice device(Esc(), "ВЫВОД РЕЗУЛЬТАТОВ РАСЧЕТА", [&] {
      existed = fs::exists("work.tmp");
      if (replaced) {
        fs::remove("work.tmp");
        std::ofstream("work.tmp") << "somebody else's";
      }
      platform::RemoveFileOnSignal();  // what the terminal's signal handler does
    });
    tui::AttachConsole(&device);
    shell::PublishReport({"screen"}, {"file"});
    tui::AttachConsole(nullptr);
    ASSERT_TRUE(device.fired);
    EXPECT_TRUE(existed);
    EXPECT_EQ(fs::exists("work.tmp"), replaced);
    // Once the report is erased nothing is left for a signal to remove.
    std::ofstream("work.tmp") << "later";
    platform::RemoveFileOnSignal();
    EXPECT_TRUE(fs::exists("work.tmp"));
  }
}

}  // namespace
