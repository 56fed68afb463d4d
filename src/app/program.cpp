#include "app/program.h"

#include <signal.h>

#include <cstdint>

#include "app/about.h"
#include "core/cp866.h"
#include "core/data_files.h"
#include "core/messages.h"
#include "dialogue/allowable_noise_dialogue.h"
#include "dialogue/filter_dialogue.h"
#include "dialogue/real_noise_dialogue.h"
#include "dialogue/yparams_dialogue.h"
#include "shell/registration.h"
#include "shell/report.h"
#include "tui/console.h"
#include "tui/help_viewer.h"
#include "tui/menu.h"
#include "tui/pager.h"
#include "tui/print_dialog.h"
#include "tui/window.h"

namespace app {

namespace {

enum MenuEntry : std::uint8_t {
  kHelp = 1,
  kYParameters,
  kAllowableNoise,
  kRealNoise,
  kFilter,
  kView,
  kPrint,
  kAbout,
  kExit,
};

constexpr std::uint8_t kShade = 0xB2;  // the dark shade block of the background

}  // namespace

const std::vector<std::string>& MainMenuItems() {
  static constexpr std::string_view kItems[] = {
      " Помощь                 "_cp, " У-параметры            "_cp, " Допустимый коэфф. шума "_cp,
      " Реальный коэфф. шума   "_cp, " Расчет фильтра ВЦ, УРЧ "_cp, " Просмотр               "_cp,
      " Печать                 "_cp, " О программе            "_cp, " Выход                  "_cp,
  };
  // Made once for each language.
  const auto make = [](core::Language language) {
    std::vector<std::string> items;
    for (std::string_view item : kItems) items.emplace_back(core::InLanguage(item, language));
    return items;
  };
  static const std::vector<std::string> both[] = {make(core::Language::kRussian), make(core::Language::kEnglish)};
  return both[static_cast<std::size_t>(core::ChosenLanguage())];
}

// The help file of the language the program speaks.
std::string_view HelpFileName() {
  return core::ChosenLanguage() == core::Language::kEnglish ? "tavik.en.hlp" : "tavik.hlp";
}

void PaintBackground() {
  tui::SetTextWindow(1, 1, 80, 24);
  tui::FillArea(kShade, 3);
}

int RunProgram() {
  // A file-size limit (ulimit -f) makes a write fail with EFBIG, which the
  // program reports like a full disk, instead of ending the process.
  ::signal(SIGXFSZ, SIG_IGN);
  tui::SetTextWindow(1, 1, 80, 25);
  tui::ClearWindow();
  PaintBackground();
  ShowAbout();
  tui::ShowHelp(core::FindDataFile(HelpFileName()));
  PaintBackground();
  shell::RegisterUser();

  while (true) {
    PaintBackground();
    tui::ModeChoicePrompt();
    switch (tui::MainMenu(10, 5, MainMenuItems())) {
      case kHelp: tui::ShowHelp(core::FindDataFile(HelpFileName())); break;
      case kYParameters: {
        calc::YParameters y;
        core::Real frequency = 0;
        dialogue::RunYParameters(true, y, frequency);
        break;
      }
      case kAllowableNoise: dialogue::RunAllowableNoiseFigure(); break;
      case kRealNoise: dialogue::RunRealNoiseFigure(); break;
      case kFilter: dialogue::RunFilterCalculation(shell::Run().ReportFileName); break;
      case kView:
        tui::ShowTextFile(shell::Run().ReportFileName, shell::ResultsTitle());
        break;
      case kPrint:
        tui::PrintReport(shell::Run().ReportFileName);
        break;
      case kAbout:
        ShowAbout();
        break;
      case kExit:
        return 0;
      default:
        break;  // the menu returns nothing else
    }
  }
}

}  // namespace app
