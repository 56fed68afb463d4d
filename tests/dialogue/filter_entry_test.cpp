#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "calc/filter/filter_model.h"
#include "calc/filter/filter_report.h"
#include "core/cp866.h"
#include "core/text_file.h"
#include "dialogue/filter_dialogue.h"
#include "doubles/headless_device.h"
#include "shell/report.h"
#include "support/filter_fixtures.h"
#include "support/report_lines.h"
#include "support/session.h"
#include "tui/console.h"

namespace {

using namespace testing_support;

constexpr const char* kResults = "filter.res";
constexpr const char* kHeader = "HEADER\r\n";

// A headless console that also notes the results file and work.tmp each time
// the program waits for a key.
class WatchingDevice : public doubles::HeadlessDevice {
 public:
  using HeadlessDevice::HeadlessDevice;
  platform::Key ReadKey() override {
    results.push_back(FileBytes(kResults));
    scratch.push_back(std::filesystem::exists("work.tmp") ? FileBytes("work.tmp") : std::string());
    return HeadlessDevice::ReadKey();
  }
  std::vector<std::string> results, scratch;
};

struct EntryRun {
  std::vector<platform::ScreenBuffer> screens;
  std::vector<std::string> results, scratch;
  bool finished = false;
  std::size_t keys_left = 0;
};

EntryRun RunEntry(const Keys& keys) {
  shell::Run().ReportFileName = kResults;
  {
    FILE* f = std::fopen(kResults, "wb");
    std::fputs(kHeader, f);
    std::fclose(f);
  }
  WatchingDevice device(keys);
  tui::AttachConsole(&device);
  EntryRun run;
  try {
    dialogue::RunFilterCalculation(kResults);
    run.finished = true;
  } catch (const doubles::ScriptExhausted&) {
  }
  tui::AttachConsole(nullptr);
  run.screens = device.Screens();
  run.results = device.results;
  run.scratch = device.scratch;
  run.keys_left = device.KeysLeft();
  return run;
}

// The report of the defaults as the calculation and the report build it.
core::Report DefaultReport() {
  const calc::filter::FilterInputs in = filter_fixtures::DefaultInputs();
  return calc::filter::BuildFilterReport(in, calc::filter::Calculate(in));
}

TEST(RunFilterCalculation, DefaultsAppendTheFileVersionBeforeThePagerOpens) {
  TempDir dir;
  // Esc leaves the pager for the plot, which Space ends.
  const EntryRun run = RunEntry(Enter(7) + Space() + Enter(8) + Space() + Esc() + Space());
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.keys_left, 0u);

  const auto report = DefaultReport();
  const std::string appended = kHeader + ReportBytes(report.file);
  EXPECT_EQ(FileBytes(kResults), appended);
  EXPECT_FALSE(dir.Exists("work.tmp"));

  // The wait before the plot's is the pager's: the results file is complete,
  // work.tmp holds the screen version, and the pager shows its first lines.
  const std::size_t at_pager = run.screens.size() - 2;
  const auto& pager = run.screens[at_pager];
  EXPECT_TRUE(Shows(pager, "ВЫВОД РЕЗУЛЬТАТОВ РАСЧЕТА"));
  EXPECT_TRUE(Shows(pager, "РАСЧЕТ ФИЛЬТРА (Esc построение графика)"));
  EXPECT_EQ(run.results[at_pager], appended);
  EXPECT_EQ(run.scratch[at_pager], ReportBytes(report.screen));
  // Before that, while the forms were filled, nothing was appended.
  EXPECT_EQ(run.results[at_pager - 1], kHeader);
  EXPECT_TRUE(Row(run.screens.front(), 25).starts_with("                                 Расчет фильтра"));
}

TEST(RunFilterCalculation, NonsenseDesignIsExplainedAndNothingAppended) {
  TempDir dir;
  // d0 = 0.3 with m = n = 0 gives de = 0.3; a detuning of 1000 kHz lies in the
  // pass band: N comes out negative.
  const Keys damping = Enter() + Type("0") + Enter() + Type("0") + Enter() + Enter(3) + Type("0.3") + Enter() + Space();
  const Keys filter = Enter() + Type("1000") + Enter() + Enter(6) + Space();
  const EntryRun run = RunEntry(damping + filter + Space());
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.keys_left, 0u);
  EXPECT_EQ(FileBytes(kResults), kHeader);
  EXPECT_FALSE(dir.Exists("work.tmp"));

  const auto& alert = run.screens.back();
  EXPECT_TRUE(Shows(alert, "Фильтр с такими данными рассчитать нельзя:"));
  EXPECT_TRUE(Shows(alert, "число звеньев фильтра N = -373 меньше единицы."));
  EXPECT_TRUE(Shows(alert, "Уменьшите d_е или увеличьте расстройку dF_п."));
  EXPECT_FALSE(Shows(alert, "ВЫВОД РЕЗУЛЬТАТОВ РАСЧЕТА"));
  // White on red, in the middle of the screen.
  bool red_box = false;
  for (int row = 1; row <= 24; ++row)
    if (Row(alert, row).find("Фильтр с такими данными") != std::string::npos) red_box = AttrAt(alert, 40, row) == 0x4F;
  EXPECT_TRUE(red_box);
}

TEST(RunFilterCalculation, NetlistBesideTheResultsFileIsNamedInThePlotsCaption) {
  TempDir dir;
  const Keys defaults = Enter(7) + Space() + Enter(8) + Space() + Esc() + Space();
  const EntryRun run = RunEntry(defaults);
  ASSERT_TRUE(run.finished);
  const std::string deck = FileBytes("filter.cir");
  EXPECT_NE(deck.find("\nRS src in "), std::string::npos) << deck;
  EXPECT_NE(deck.find("\nRL out 0 "), std::string::npos) << deck;
  EXPECT_TRUE(Row(run.screens.back(), 25).starts_with("Рисунок: filter.pcx, filter.png. Схема: filter.cir.  <ПРОБЕЛ>"))
      << Row(run.screens.back(), 25);

  // A netlist that cannot be written: the caption leaves it out, a red box
  // tells after the plot, and the run ends as usual.
  TempDir blocked;
  std::filesystem::create_directory("filter.cir");
  const EntryRun failed = RunEntry(defaults + Space());
  ASSERT_TRUE(failed.finished);
  EXPECT_EQ(failed.keys_left, 0u);
  const auto& plot = failed.screens[failed.screens.size() - 2];
  EXPECT_TRUE(Row(plot, 25).starts_with("Рисунок: filter.pcx, filter.png.  <ПРОБЕЛ>")) << Row(plot, 25);
  EXPECT_TRUE(Shows(failed.screens.back(), "Схема в этот файл не записана"));
  EXPECT_TRUE(Shows(failed.screens.back(), "filter.cir"));
}

}  // namespace
