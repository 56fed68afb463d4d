#include "shell/registration.h"

#include "core/cp866.h"
#include "core/text_file.h"
#include "tui/console.h"
#include "tui/fields.h"
#include "tui/menu.h"
#include "tui/window.h"

namespace shell {

namespace {

constexpr int kLabelColumn = 3;
constexpr int kFieldColumn = 18;
constexpr int kNameRow = 2, kGroupRow = 4, kFileRow = 6;

void RegistrationStatus() {
  const tui::WindowState form = tui::SaveWindowState();
  tui::StatusLine("                                  Регистрация"_cp);
  tui::RestoreWindowState(form);
}

void WriteLabels() {
  tui::SetForeground(1);
  tui::WriteAt(kLabelColumn, kNameRow, "ВАШЕ ИМЯ     : "_cp);
  tui::WriteAt(kLabelColumn, kGroupRow, "ГРУППА       : "_cp);
  tui::WriteAt(kLabelColumn, kFileRow, "ФАЙЛ ОТЧЕТА  : "_cp);
  tui::SetForeground(4);
}

// After a failed file name: the form drawn afresh (a long name may have run
// over the rows below), with the name and group already given.
void RedrawForm(const std::string& name, const std::string& group) {
  tui::ClearWindow();
  WriteLabels();
  tui::WriteAt(kFieldColumn, kNameRow, name);
  tui::WriteAt(kFieldColumn, kGroupRow, group);
}

}  // namespace

Lines ResultsHeader(std::string_view name, std::string_view group) {
  return {
      std::string("      ВАШЕ ИМЯ     : "_cp) + std::string(name),
      std::string("      ГРУППА       : "_cp) + std::string(group),
      "",
      std::string("      ──────────────────────────────────"_cp),
      "",
  };
}

std::string ResultsFileName(std::string_view typed_base) {
  return core::Cp866ToUtf8(typed_base) + ".res";
}

void RegisterUser() {
  tui::ShowCursor(true);
  tui::StatusLine("                                  Регистрация"_cp);
  tui::TextWindow w;
  tui::OpenBox(w, 20, 7, 59, 13, 7, 0, 2, 4, "Регистрация"_cp);

  WriteLabels();
  const std::string name = tui::EditText(kFieldColumn, kNameRow, "Неизвестный"_cp);
  const std::string group = tui::EditText(kFieldColumn, kGroupRow, "Неизвестная"_cp);
  std::string bytes;
  for (const auto& line : ResultsHeader(name, group)) core::AppendLine(bytes, line);

  while (true) {
    const std::string base = tui::EditText(kFieldColumn, kFileRow, "Noname");
    const std::string file = ResultsFileName(base);
    const auto failure = core::WriteFileBytes(file, bytes, /*append=*/false);
    if (!failure) {
      Run().ReportFileName = file;
      break;
    }
    ShowFileError("Не удалось создать файл"_cp, file, *failure, "Введите другое имя файла отчета"_cp);
    RegistrationStatus();
    RedrawForm(name, group);
  }

  tui::ShowCursor(false);
  tui::PressSpacePrompt();
  tui::WaitForKey(platform::kSpace);
  tui::CloseWindow(w);
  tui::ShowCursor(true);
}

}  // namespace shell
