// Every test starts from the state the program starts in, whatever ran before
// it in this process and in whichever order: no results file registered, a
// blank console with no device, a blank graphics screen, Russian.  The program keeps
// these for the whole run; here they are set back before each test.
#include <gtest/gtest.h>

#include "core/messages.h"
#include "dialogue/plot_show.h"
#include "picture/graphics_screen.h"
#include "shell/report.h"
#include "tui/console.h"

namespace testing_support {

namespace {

class FreshProcessState : public testing::EmptyTestEventListener {
 public:
  void OnTestStart(const testing::TestInfo&) override {
    shell::Run() = shell::RunState{};
    tui::AttachConsole(nullptr);
    dialogue::GraphicsFrame() = picture::GraphicsScreen{};
    core::ChooseLanguage(core::Language::kRussian);
  }
};

// Before main: every test of the binary, however it is chosen and ordered.
const bool kRegistered = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new FreshProcessState);
  return true;
}();

}  // namespace

}  // namespace testing_support
