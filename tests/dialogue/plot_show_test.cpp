// The plot after the report on the headless console: its pictures, the wait
// for Space, and pictures that cannot be written.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "calc/filter/plot.h"
#include "core/cp866.h"
#include "dialogue/plot_show.h"
#include "support/file_size_limit.h"
#include "support/session.h"
#include "tui/console.h"

namespace {

using calc::filter::ResponsePoint;
using namespace testing_support;

// Three points are enough here, because the tests look at the files, the caption and the waits for
// keys, not at the curve.
std::vector<ResponsePoint> Table() { return {{9e6L, 15}, {1e7L, 0}, {1.1e7L, 9}}; }

// Compares only the start of the bottom row, so whatever follows the text does not matter.
bool Caption(const ScreenBuffer& s, std::string_view text) { return Row(s, 25).starts_with(text); }

TEST(ShowResponsePlot, SavesBothPicturesAndWaitsForSpace) {
  TempDir dir;
  // The first four keys must not end the plot, only the closing Space does; each key read leaves
  // one screen, hence the five screens below.
  const SessionResult r = RunWithKeys(Type("x") + Enter() + Esc() + Down() + Space(), [] {
    tui::WriteText("text that the plot clears");
    dialogue::ShowResponsePlot(Table(), 3, "Noname.res");
  });
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.keys_left, 0u);
  EXPECT_TRUE(dir.Exists("Noname.pcx"));
  EXPECT_TRUE(dir.Exists("Noname.png"));
  // A PCX header takes 128 bytes, so a longer file has picture data behind it.
  EXPECT_EQ(dir.Read("Noname.pcx").size() > 128, true);
  // The PNG signature starts with a non-text byte, and the letters follow at offset 1.
  EXPECT_EQ(dir.Read("Noname.png").substr(1, 3), "PNG");
  // One wait a key, each with the picture and where it was saved.
  ASSERT_EQ(r.screens.size(), 5u);
  for (const auto& s : r.screens) {
    EXPECT_TRUE(Caption(s, "Рисунок: Noname.pcx, Noname.png.  <ПРОБЕЛ> - продолжение")) << Row(s, 25);
    EXPECT_EQ(s.At(1, 1).attr, 0x0F);  // white surround
  }
  // Back in text mode the window is clear.
  EXPECT_FALSE(Shows(r.final_screen, "text that the plot clears"));
  EXPECT_FALSE(Shows(r.final_screen, "Рисунок"));
}

TEST(ShowResponsePlot, PicturesThatCannotBeCreatedAreToldAfterThePlot) {
  TempDir dir;
  // One Space ends the plot and one closes each of the two boxes, which uses up the script.
  const SessionResult r = RunWithKeys(Space() + Space() + Space(),
                                      [] { dialogue::ShowResponsePlot(Table(), 3, "no/such/folder/Noname.res"); });
  ASSERT_TRUE(r.finished);
  ASSERT_EQ(r.screens.size(), 3u);
  EXPECT_TRUE(Caption(r.screens[0], "Рисунок не записан.  <ПРОБЕЛ> - продолжение"));
  const char* names[] = {"no/such/folder/Noname.pcx", "no/such/folder/Noname.png"};
  for (int i = 0; i < 2; ++i) {
    // Screen 0 is the plot, so the box for names[i] is at 1 + i; the PCX is told before the PNG.
    const ScreenBuffer& box = r.screens[1 + i];
    EXPECT_TRUE(Shows(box, "Не удалось создать файл:"));
    EXPECT_TRUE(Shows(box, names[i]));
    EXPECT_TRUE(Shows(box, "Рисунок в этот файл не записан"));
  }
}

using testing_support::FileSizeLimit;

TEST(ShowResponsePlot, PicturesCutShortAreRemovedAndTold) {
  // The plot's PNG takes about 5 kB, its PCX about 38 kB.
  struct Case {
    // Bytes that a single file may grow to during the run.
    rlim_t limit;
    const char* caption;
    // In the order in which the boxes name them.
    std::vector<const char*> failed;
  };
  // 10000 lies between the two sizes, so only the PCX is cut short; 3000 is below both.
  const Case cases[] = {
      {10000, "Рисунок: Noname.png.  <ПРОБЕЛ> - продолжение", {"Noname.pcx"}},
      {3000, "Рисунок не записан.  <ПРОБЕЛ> - продолжение", {"Noname.pcx", "Noname.png"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    TempDir dir;
    SessionResult r;
    {
      // The limit covers the run alone: its block closes before the checks, and r is declared
      // outside so that the result outlives it.
      FileSizeLimit limit(c.limit);
      r = RunWithKeys(Space() + Space() + Space(), [] { dialogue::ShowResponsePlot(Table(), 3, "Noname.res"); });
    }
    ASSERT_TRUE(r.finished);
    // Of the three Spaces one ends the plot and one closes each box: with one failed picture 1 key
    // is left, with two none.
    EXPECT_EQ(r.keys_left, 2u - c.failed.size());
    ASSERT_EQ(r.screens.size(), 1u + c.failed.size());
    EXPECT_TRUE(Caption(r.screens[0], c.caption)) << Row(r.screens[0], 25);
    for (std::size_t i = 0; i < c.failed.size(); ++i) {
      EXPECT_FALSE(dir.Exists(c.failed[i]));
      EXPECT_TRUE(Shows(r.screens[1 + i], "Не удалось записать файл:"));
      EXPECT_TRUE(Shows(r.screens[1 + i], c.failed[i]));
    }
    // The PNG survives only in the first case, where the PCX is the single failure.
    EXPECT_EQ(dir.Exists("Noname.png"), c.failed.size() == 1);
  }
}

}  // namespace
