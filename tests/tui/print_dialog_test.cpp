#include "tui/print_dialog.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "app/program.h"
#include "core/cp866.h"
#include "core/text_file.h"
#include "doubles/printer_fake.h"
#include "platform/printer/device.h"
#include "support/session.h"
#include "tui/console.h"
#include "tui/window.h"

namespace {

using namespace testing_support;
using namespace std::chrono_literals;
using doubles::FakePrinterPort;
using platform::PrinterStatus;

constexpr PrinterStatus kBusy = PrinterStatus::Busy;  // on line, not ready for data
constexpr PrinterStatus kOff = PrinterStatus::NotSelected;
constexpr PrinterStatus kReady = PrinterStatus::Ready;

const char* const kNotSelectedText = "Принтер не подключен ....Отказ - ПРОБЕЛ";
const char* const kBusyText = "Нажмите <ON LINE> ! ....Отказ - ПРОБЕЛ";
const char* const kReadyText = "Результаты выводятся ....Отказ - ПРОБЕЛ";

// A results file of five lines, CP866 with CR LF; its third line is longer
// than the 255 characters a line may have.
std::vector<std::string> ReportLines() {
  return {core::Utf8ToCp866("      ВАШЕ ИМЯ     : Иванов"), core::Utf8ToCp866("      ГРУППА       : РТ-31"), "",
          std::string(300, 'x'), core::Utf8ToCp866("      ──────────────────────────────────")};
}
std::string ReportBytes() {
  std::string bytes;
  for (const auto& line : ReportLines()) core::AppendLine(bytes, line);
  return bytes;
}
// What a printer gets of the report: every line, cut to 255 characters.
std::vector<std::string> PrintedLines(std::size_t count = 5) {
  auto lines = ReportLines();
  lines[3].resize(255);
  lines.resize(count);
  return lines;
}

// Row 7 from window column 2 (screen column 6) to the frame: the state text
// and nothing behind it.
std::string StateRow(const ScreenBuffer& s) { return Row(s, 7, 6, 75); }
std::string Padded(const char* utf8) {
  std::string out = utf8;
  out.append(70 - core::Utf8ToCp866(utf8).size(), ' ');
  return out;
}
bool ShowsState(const std::vector<ScreenBuffer>& screens, const char* text) {
  for (const auto& s : screens)
    if (StateRow(s) == Padded(text)) return true;
  return false;
}

// Rows 1-24 as they were: the dialog's windows are closed again (row 25 holds
// whatever prompt was shown last).  "" when they are, else the first row that is not.
std::string ChangedRow(const ScreenBuffer& before, const ScreenBuffer& after) {
  for (int row = 1; row <= 24; ++row)
    for (int column = 1; column <= 80; ++column)
      if (!(before.At(column, row) == after.At(column, row))) return "row " + std::to_string(row) + ": " + Row(after, row);
  return "";
}

struct DialogRun {
  std::vector<ScreenBuffer> screens;
  ScreenBuffer before, after;
  bool finished = false;
  std::size_t keys_left = 0;
};

// Runs the dialog on a headless console over a painted background, in a
// temporary folder holding the report; `during` may add keys while it runs.
DialogRun RunDialog(FakePrinterPort& printer, const Keys& keys, const std::string& file = "report.res",
                    const std::function<void(doubles::HeadlessDevice&)>& during = {},
                    const tui::PrintPacing& pacing = {0ms, 0ms}, const platform::PrinterSources& sources = {}) {
  TempDir dir;
  dir.Write("report.res", ReportBytes());
  doubles::HeadlessDevice device(keys);
  if (during) during(device);
  tui::AttachConsole(&device);
  tui::SetTextWindow(1, 1, 80, 24);
  tui::FillArea(0xB2, 3);
  DialogRun run;
  run.before = tui::Screen();
  try {
    tui::PrintReport(file, printer, pacing, sources);
    run.finished = true;
  } catch (const doubles::ScriptExhausted&) {
  }
  run.after = tui::Screen();
  tui::AttachConsole(nullptr);
  run.screens = device.Screens();
  run.keys_left = device.KeysLeft();
  return run;
}

TEST(PrintDialog, ReadyPrinterPrintsAtOnceInTheRedWindow) {
  FakePrinterPort printer({kReady});
  auto run = RunDialog(printer, {});
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(printer.lines, PrintedLines());
  EXPECT_EQ(printer.jobs_ended, 1);
  EXPECT_EQ(printer.queries, 1u);

  ASSERT_FALSE(run.screens.empty());
  const ScreenBuffer& s = run.screens.front();
  EXPECT_EQ(StateRow(s), Padded(kReadyText));
  // Double white frame over columns 4-76, rows 4-8, the title in the top line.
  EXPECT_EQ(Row(s, 4, 4, 4), "╔");
  EXPECT_EQ(Row(s, 8, 76, 76), "╝");
  EXPECT_NE(Row(s, 4, 4, 76).find("Печать"), std::string::npos);
  EXPECT_EQ(AttrAt(s, 4, 4), 0x4F);
  EXPECT_EQ(AttrAt(s, 6, 7), 0x4F) << "white on red";
  EXPECT_EQ(AttrAt(s, 40, 6), 0x4F);
  // The shadow (colour 8 shows as black) right of it and below it.
  EXPECT_EQ(AttrAt(s, 77, 5) & 0x70, 0x00);
  EXPECT_EQ(AttrAt(s, 78, 8) & 0x70, 0x00);
  EXPECT_EQ(AttrAt(s, 40, 9) & 0x70, 0x00);
  EXPECT_EQ(AttrAt(s, 40, 10), AttrAt(run.before, 40, 10));
  // Closed again: the screen is as it was.
  EXPECT_EQ(ChangedRow(run.before, run.after), "");
}

struct WaitingCase {
  const char* name;
  std::vector<PrinterStatus> statuses;  // one per query; the last repeats
  Keys keys;
  bool prints;
  std::size_t queries;
  std::vector<const char*> shown;  // state rows shown, in any order
  friend void PrintTo(const WaitingCase& c, std::ostream* os) { *os << c.name; }
};

class PrintDialogWaiting : public ::testing::TestWithParam<WaitingCase> {};

TEST_P(PrintDialogWaiting, ShowsTheStateUntilReadyOrSpace) {
  const WaitingCase& c = GetParam();
  FakePrinterPort printer(c.statuses);
  auto run = RunDialog(printer, c.keys);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.keys_left, 0u);
  EXPECT_EQ(printer.queries, c.queries);
  if (c.prints) {
    EXPECT_EQ(printer.lines, PrintedLines());
    EXPECT_EQ(printer.jobs_ended, 1);
  } else {
    EXPECT_TRUE(printer.lines.empty());
    EXPECT_EQ(printer.jobs_ended, 0) << "nothing begun, nothing ended";
  }
  for (const char* text : c.shown) EXPECT_TRUE(ShowsState(run.screens, text)) << text;
  // No stray letters of a longer text, whatever the order of the states.
  for (const auto& s : run.screens) {
    std::string row = StateRow(s);
    EXPECT_TRUE(row == Padded(kNotSelectedText) || row == Padded(kBusyText) || row == Padded(kReadyText)) << row;
  }
  EXPECT_EQ(ChangedRow(run.before, run.after), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrintDialogWaiting,
    ::testing::Values(
        WaitingCase{"SpaceWhileBusyGivesUp", {kBusy}, Space(), false, 1, {kBusyText}},
        WaitingCase{"NotSelectedDropsOtherKeysUntilSpace",
                    {kOff},
                    Type("q") + Ext(platform::scan::kDown) + Ext(platform::kSpace) + Space(),
                    false,
                    4,
                    {kNotSelectedText}},
        WaitingCase{"EscGivesUpToo", {kOff}, Type("q") + Esc(), false, 2, {kNotSelectedText}},
        WaitingCase{"BusyTurningReadyStartsWithoutAKey", {kBusy, kBusy, kReady}, {}, true, 3, {kBusyText, kReadyText}},
        WaitingCase{"NotSelectedThenBusyThenReady",
                    {kOff, kBusy, kReady},
                    {},
                    true,
                    3,
                    {kNotSelectedText, kBusyText, kReadyText}}),
    [](const auto& info) { return std::string(info.param.name); });

// The terminal's printers: TAVIK_PRINTER (forced), the print service, the two devices.
platform::PrinterSources TerminalSources(std::string forced = "") {
  platform::PrinterSources sources;
  sources.forced = std::move(forced);
  sources.service = [](const std::string&, bool, const std::function<bool()>&) {
    return std::unique_ptr<platform::PrinterPort>();
  };
  sources.device = [](const std::string&, bool) { return std::unique_ptr<platform::PrinterPort>(); };
  sources.device_paths = {"/dev/lp0", "/dev/usb/lp0"};
  return sources;
}

TEST(PrintDialog, NotConnectedHintNamesWhatWasTriedAndTavikPrinter) {
  struct Case {
    const char* name;
    platform::PrinterSources sources;
    const char* described;  // as the port describes itself
    const char* first;      // the hint's lines
    const char* second;
  };
  platform::PrinterSources service_alone = TerminalSources();
  service_alone.device_paths.clear();
  platform::PrinterSources devices_alone = TerminalSources();
  devices_alone.service = nullptr;
  const std::string other = "Другой принтер: TAVIK_PRINTER=очередь или устройство";
  const Case cases[] = {
      {"nothing found", TerminalSources(), "принтер не выбран",
       "Нет очереди печати по умолчанию (CUPS), нет /dev/lp0, /dev/usb/lp0", other.c_str()},
      {"no print service queue", service_alone, "принтер не выбран", "Нет очереди печати по умолчанию (CUPS)",
       other.c_str()},
      {"no device", devices_alone, "принтер не выбран", "Нет /dev/lp0, /dev/usb/lp0", other.c_str()},
      {"the default queue stopped", TerminalSources(), "очередь печати по умолчанию",
       "Не принимает задания: очередь печати по умолчанию", other.c_str()},
      {"a forced queue", TerminalSources("office"), "очередь печати office",
       "Не принимает задания: очередь печати office", "Принтер задан: TAVIK_PRINTER=office"},
      {"a forced device", TerminalSources("/dev/usb/lp1"), "устройство /dev/usb/lp1",
       "Не принимает задания: устройство /dev/usb/lp1", "Принтер задан: TAVIK_PRINTER=/dev/usb/lp1"},
      {"no printers at all", {}, "принтер не выбран", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto hint = tui::NotConnectedHint(core::Utf8ToCp866(c.described), c.sources);
    EXPECT_EQ(core::Cp866ToUtf8(hint[0]), c.first);
    EXPECT_EQ(core::Cp866ToUtf8(hint[1]), c.second);
    EXPECT_LE(hint[0].size(), 69u) << "fits the dialog";
    EXPECT_LE(hint[1].size(), 69u);
  }
}

TEST(PrintDialog, TheHintStandsAboveNotConnectedAndGoesWhenThePrinterIsThere) {
  FakePrinterPort printer({kOff, kBusy, kReady});
  printer.description = core::Utf8ToCp866("очередь печати office");
  auto run = RunDialog(printer, {}, "report.res", {}, {0ms, 0ms}, TerminalSources("office"));
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(printer.lines, PrintedLines());
  bool hinted = false, cleared = false;
  for (const auto& s : run.screens) {
    const std::string state = StateRow(s);
    if (state == Padded(kNotSelectedText)) {
      hinted = true;
      EXPECT_EQ(Row(s, 5, 6, 75), Padded("Не принимает задания: очередь печати office"));
      EXPECT_EQ(Row(s, 6, 6, 75), Padded("Принтер задан: TAVIK_PRINTER=office"));
      EXPECT_EQ(AttrAt(s, 6, 5), 0x4F) << "white on red";
    } else {
      cleared = true;
      EXPECT_EQ(Row(s, 5, 5, 75), std::string(71, ' ')) << state;
      EXPECT_EQ(Row(s, 6, 5, 75), std::string(71, ' ')) << state;
    }
  }
  EXPECT_TRUE(hinted);
  EXPECT_TRUE(cleared);
  EXPECT_EQ(ChangedRow(run.before, run.after), "");
}

const ScreenBuffer* AlertScreen(const DialogRun& run, std::string_view first_line);

struct KeyDuringPrintout {
  const char* name;
  platform::Key key;
  bool gives_up;
  friend void PrintTo(const KeyDuringPrintout& c, std::ostream* os) { *os << c.name; }
};

class PrintDialogKeys : public ::testing::TestWithParam<KeyDuringPrintout> {};

// A key pressed while line 3 is sent: Esc or Space gives the printout up
// before line 4 and it is cancelled, not printed in part; other keys,
// extended ones read whole, are dropped.
TEST_P(PrintDialogKeys, EscOrSpaceGivesUpAndCancelsThePrintout) {
  const auto& c = GetParam();
  FakePrinterPort printer({kReady});
  doubles::HeadlessDevice* console = nullptr;
  printer.before_line = [&](std::size_t line) {
    if (line == 3) console->AddKeys({c.key});
  };
  auto run = RunDialog(printer, {}, "report.res", [&](doubles::HeadlessDevice& d) { console = &d; });
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(printer.lines, PrintedLines(c.gives_up ? 3 : 5));
  EXPECT_EQ(printer.jobs_ended, c.gives_up ? 0 : 1);
  EXPECT_EQ(printer.jobs_cancelled, c.gives_up ? 1 : 0);
  EXPECT_EQ(run.keys_left, 0u);
  EXPECT_EQ(ChangedRow(run.before, run.after), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, PrintDialogKeys,
                         ::testing::Values(KeyDuringPrintout{"Esc", doubles::EscKey(), true},
                                           KeyDuringPrintout{"Space", doubles::SpaceKey(), true},
                                           KeyDuringPrintout{"Letter", doubles::Char('a'), false},
                                           KeyDuringPrintout{"ExtendedKeyWithScanCode27",
                                                             doubles::Extended(platform::kEsc), false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A console whose Space comes only when the program waits for a key (a red
// box), never to a look at waiting keys.
class SpaceWhenWaited : public doubles::HeadlessDevice {
 public:
  platform::Key ReadKey() override {
    if (KeysLeft() == 0) AddKeys({doubles::SpaceKey()});
    return HeadlessDevice::ReadKey();
  }
};

// A printer that stops taking data in the middle of a line: Esc is answered
// while the line waits, well within a tenth of a second, and the job is
// cancelled.  A cancel that fails is told.
TEST(PrintDialog, APrinterThatStopsTakingDataIsGivenUpAtOnce) {
  for (bool cancel_fails : {false, true}) {
    SCOPED_TRACE(cancel_fails ? "the cancel fails" : "cancelled");
    TempDir dir;
    dir.Write("report.res", ReportBytes());
    FakePrinterPort printer({kReady});
    printer.StallAt(2, 30s);
    if (cancel_fails) printer.cancel_failure = core::Utf8ToCp866("служба печати: нет ответа");
    SpaceWhenWaited console;
    std::chrono::steady_clock::time_point pressed{};
    printer.before_line = [&](std::size_t line) {
      if (line != 2) return;
      pressed = std::chrono::steady_clock::now();
      console.AddKeys({doubles::EscKey()});
    };
    tui::AttachConsole(&console);
    const auto start = std::chrono::steady_clock::now();
    tui::PrintReport("report.res", printer, tui::PrintPacing{0ms, 0ms});
    tui::AttachConsole(nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    ASSERT_NE(printer.gave_up_at, std::chrono::steady_clock::time_point{});
    EXPECT_LT(printer.gave_up_at - pressed, 100ms);
    EXPECT_EQ(printer.lines, PrintedLines(1));
    EXPECT_EQ(printer.jobs_ended, 0);
    EXPECT_EQ(printer.jobs_cancelled, 1);
    bool told = false;
    for (const auto& screen : console.Screens())
      told = told || (Shows(screen, "Печать прервана") &&
                      Shows(screen, "задание не удалось отменить: служба печати: нет ответа"));
    EXPECT_EQ(told, cancel_fails);
  }
}

// A console on which Esc is pressed a given time after the first look at the
// keys.
class EscLater : public doubles::HeadlessDevice {
 public:
  explicit EscLater(std::chrono::milliseconds after) : after_(after) {}
  std::optional<platform::Key> PollKey() override {
    const auto now = std::chrono::steady_clock::now();
    if (first_ == std::chrono::steady_clock::time_point{}) first_ = now;
    if (pressed == std::chrono::steady_clock::time_point{} && now - first_ >= after_) {
      pressed = now;
      return doubles::EscKey();
    }
    return HeadlessDevice::PollKey();
  }
  std::chrono::steady_clock::time_point pressed{};

 private:
  std::chrono::milliseconds after_;
  std::chrono::steady_clock::time_point first_{};
};

// A real printer device that stops reading (a pipe whose reader has stopped):
// the line waits, and Esc pressed meanwhile is answered within a tenth of a
// second instead of after the device's stall limit.
TEST(PrintDialog, ADevicePrinterThatStopsReadingAnswersEsc) {
  TempDir dir;
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::fcntl(ends[0], F_SETPIPE_SZ, 4096);  // fills at once: nobody reads it
  platform::DevicePrinterPort device("/proc/self/fd/" + std::to_string(ends[1]), 30s);
  ASSERT_EQ(device.Open(), std::nullopt);
  std::string lines;
  for (int i = 0; i < 1000; ++i) core::AppendLine(lines, std::string(200, 'x'));
  dir.Write("big.res", lines);
  EscLater console(300ms);
  tui::AttachConsole(&console);
  tui::PrintReport("big.res", device, tui::PrintPacing{0ms, 0ms});
  const auto answered = std::chrono::steady_clock::now();
  tui::AttachConsole(nullptr);
  ::close(ends[0]);
  ::close(ends[1]);
  ASSERT_NE(console.pressed, std::chrono::steady_clock::time_point{});
  EXPECT_LT(answered - console.pressed, 100ms);
}

// The red box of a failure: its lines, found anywhere on the screen.
const ScreenBuffer* AlertScreen(const DialogRun& run, std::string_view first_line) {
  for (const auto& s : run.screens)
    if (Shows(s, first_line)) return &s;
  return nullptr;
}

TEST(PrintDialog, FileThatCannotBeReadPrintsNothingAndSaysWhy) {
  struct Case {
    const char* name;
    std::string file;
    std::string told;  // CP866
  };
  // A FIFO would wait for a writer for ever, a link to /dev/zero would be read
  // without end: neither is opened as a file.  A file past the size limit
  // (sparse, so that it costs nothing) is not read either.
  TempDir dir;  // beside the dialog's own folder
  const std::string here = dir.path().string() + "/";
  ASSERT_EQ(::mkfifo((here + "fifo.res").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("/dev/zero", (here + "zero.res").c_str()), 0);
  {
    std::FILE* big = std::fopen((here + "big.res").c_str(), "wb");
    ASSERT_NE(big, nullptr);
    ASSERT_EQ(::ftruncate(::fileno(big), static_cast<off_t>(core::kMaxTextFileBytes + 1)), 0);
    std::fclose(big);
  }
  const Case cases[] = {
      {"missing", "nosuch.res", core::DescribeError(ENOENT)},
      {"folder", ".", core::DescribeError(EISDIR)},
      {"fifo", here + "fifo.res", core::DescribeKind(core::NameKind::kFifo)},
      {"link to /dev/zero", here + "zero.res", core::DescribeKind(core::NameKind::kDevice)},
      {"too large", here + "big.res", core::DescribeTooLarge()},
  };
  for (const Case& c : cases) {
    FakePrinterPort printer({kReady});
    // The dialog looks for Space once before it prints, and drops other keys;
    // the red box then waits for Space.
    auto run = RunDialog(printer, Type("x") + Space(), c.file);
    ASSERT_TRUE(run.finished) << c.name;
    EXPECT_TRUE(printer.lines.empty()) << c.name;
    EXPECT_EQ(printer.jobs_ended, 0) << c.name;
    const ScreenBuffer* alert = AlertScreen(run, "Файл не удалось прочитать:");
    ASSERT_NE(alert, nullptr) << c.name;
    EXPECT_TRUE(Shows(*alert, c.file)) << c.name;
    EXPECT_TRUE(Shows(*alert, core::Cp866ToUtf8(c.told))) << c.name;
    EXPECT_TRUE(Shows(*alert, "Ничего не напечатано.")) << c.name;
    EXPECT_EQ(run.keys_left, 0u) << c.name;
    EXPECT_EQ(ChangedRow(run.before, run.after), "") << c.name;
  }
}

TEST(PrintDialog, FailureWhileSendingIsToldInARedBox) {
  FakePrinterPort printer({kReady});
  printer.description = core::Utf8ToCp866("принтер Тест");
  printer.FailAt(3, core::Utf8ToCp866("нет бумаги"));
  doubles::HeadlessDevice* console = nullptr;
  printer.before_line = [&](std::size_t line) {
    if (line == 3) console->AddKeys(Space());  // for the red box
  };
  auto run = RunDialog(printer, {}, "report.res", [&](doubles::HeadlessDevice& d) { console = &d; });
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(printer.lines, PrintedLines(2));
  EXPECT_EQ(printer.jobs_ended, 0) << "a failed printout is given up, not ended";
  const ScreenBuffer* alert = AlertScreen(run, "Печать не удалась");
  ASSERT_NE(alert, nullptr);
  EXPECT_TRUE(Shows(*alert, "report.res"));
  EXPECT_TRUE(Shows(*alert, "принтер Тест:"));
  EXPECT_TRUE(Shows(*alert, "нет бумаги"));
  EXPECT_TRUE(Shows(*alert, "Передано строк: 2 из 5"));
  // White on red, over the print dialog.
  for (int row = 1; row <= 24; ++row) {
    std::string text = Row(*alert, row);
    auto at = text.find("нет бумаги");
    if (at == std::string::npos) continue;
    int column = static_cast<int>(core::Utf8ToCp866(text.substr(0, at)).size()) + 1;
    EXPECT_EQ(AttrAt(*alert, column, row), 0x4F);
  }
  EXPECT_TRUE(ShowsState({*alert}, kReadyText));
  EXPECT_EQ(ChangedRow(run.before, run.after), "");
}

TEST(PrintDialog, FailureToEndThePrintoutIsToldToo) {
  FakePrinterPort printer({kReady});
  printer.end_job_failure = core::Utf8ToCp866("служба печати: задание отклонено");
  doubles::HeadlessDevice* console = nullptr;
  printer.before_line = [&](std::size_t line) {
    if (line == 5) console->AddKeys(Space());  // for the red box
  };
  auto run = RunDialog(printer, {}, "report.res", [&](doubles::HeadlessDevice& d) { console = &d; });
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(printer.lines, PrintedLines());
  const ScreenBuffer* alert = AlertScreen(run, "Печать не удалась");
  ASSERT_NE(alert, nullptr);
  EXPECT_TRUE(Shows(*alert, "задание отклонено"));
  EXPECT_TRUE(Shows(*alert, "Передано строк: 5 из 5"));
}

// Keys that arrive only after a while, as from a person.
class LateKeysDevice : public doubles::HeadlessDevice {
 public:
  LateKeysDevice(Keys keys, std::chrono::steady_clock::time_point at) : late_(std::move(keys)), at_(at) {}
  std::optional<platform::Key> PollKey() override {
    if (!late_.empty() && std::chrono::steady_clock::now() >= at_) {
      AddKeys(late_);
      late_.clear();
      arrived = std::chrono::steady_clock::now();
    }
    return HeadlessDevice::PollKey();
  }
  std::chrono::steady_clock::time_point arrived{};

 private:
  Keys late_;
  std::chrono::steady_clock::time_point at_;
};

// While waiting the printer is asked a few times a second, not in a busy
// loop, and Space is still answered at once.
TEST(PrintDialog, WaitingAsksAFewTimesASecondAndAnswersSpaceAtOnce) {
  FakePrinterPort printer({kBusy});
  LateKeysDevice device(Space(), std::chrono::steady_clock::now() + 700ms);
  tui::AttachConsole(&device);
  bool finished = false;
  try {
    tui::PrintReport("report.res", printer, tui::PrintPacing{250ms, 20ms});
    finished = true;
  } catch (const doubles::ScriptExhausted&) {
  }
  auto returned = std::chrono::steady_clock::now();
  tui::AttachConsole(nullptr);
  ASSERT_TRUE(finished);
  EXPECT_TRUE(printer.lines.empty());
  EXPECT_GE(printer.queries, 2u);
  EXPECT_LE(printer.queries, 5u) << "about four queries a second";
  EXPECT_LT(returned - device.arrived, 150ms) << "Space waits for no query";
}

// A user who types nothing while the program works: keys are only there when
// the program waits for one.
class PatientUserDevice : public doubles::HeadlessDevice {
 public:
  using HeadlessDevice::HeadlessDevice;
  std::optional<platform::Key> PollKey() override { return std::nullopt; }
};

// Main-menu entry 7 prints the results file; here on a printer device that
// TAVIK_PRINTER names (a plain file takes the lines, in CP866 with CR LF).
TEST(PrintDialog, MenuEntryPrintsTheResultsFile) {
  TempDir dir;
  dir.Write("printer.out", "");
  const std::string device_path = (dir.path() / "printer.out").string();
  // The printer forced as the terminal edition forces it (TAVIK_PRINTER).
  platform::SetSystemPrinterSources([device_path] {
    platform::PrinterSources sources;
    sources.forced = device_path;
    sources.device = platform::DevicePrinter;
    return sources;
  });
  PatientUserDevice device(ToMainMenu() + Down(6) + Enter() + Down(8) + Enter());
  tui::AttachConsole(&device);
  int code = -1;
  bool finished = false;
  try {
    code = app::RunProgram();
    finished = true;
  } catch (const doubles::ScriptExhausted&) {
  }
  tui::AttachConsole(nullptr);
  platform::SetSystemPrinterSources(nullptr);
  ASSERT_TRUE(finished);
  EXPECT_EQ(code, 0);
  const std::string results = dir.Read("Noname.res");
  ASSERT_FALSE(results.empty());
  EXPECT_EQ(dir.Read("printer.out"), results);
  bool dialog_seen = false;
  for (const auto& s : device.Screens()) dialog_seen = dialog_seen || StateRow(s) == Padded(kReadyText);
  EXPECT_FALSE(dialog_seen) << "no wait for a key while printing";
}

}  // namespace
