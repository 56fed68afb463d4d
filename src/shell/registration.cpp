#include "shell/registration.h"

#include <optional>

#include "core/cp866.h"
#include "core/messages.h"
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
// The file name field runs from kFieldColumn to the window's right edge.
constexpr std::size_t kFileFieldWidth = 40 - kFieldColumn + 1;

void RegistrationStatus() {
  const tui::WindowState form = tui::SaveWindowState();
  tui::StatusLine(core::Tr("                                  Регистрация"_cp));
  tui::RestoreWindowState(form);
}

void WriteLabels() {
  tui::SetForeground(1);
  tui::WriteAt(kLabelColumn, kNameRow, core::Tr("ВАШЕ ИМЯ     : "_cp));
  tui::WriteAt(kLabelColumn, kGroupRow, core::Tr("ГРУППА       : "_cp));
  tui::WriteAt(kLabelColumn, kFileRow, core::Tr("ФАЙЛ ОТЧЕТА  : "_cp));
  tui::SetForeground(4);
}

// After a failed file name: the form drawn afresh (a long name may have run
// over the rows below), with the name and group already given.
void RedrawForm(const std::string& name, const std::string& group) {
  tui::ClearWindow();
  WriteLabels();
  tui::ShowFieldText(kFieldColumn, kNameRow, name);
  tui::ShowFieldText(kFieldColumn, kGroupRow, group);
}

}  // namespace

Lines ResultsHeader(std::string_view name, std::string_view group) {
  return {
      std::string(core::Tr("      ВАШЕ ИМЯ     : "_cp)) + std::string(name),
      std::string(core::Tr("      ГРУППА       : "_cp)) + std::string(group),
      "",
      core::LineInLanguage("      ──────────────────────────────────"_cp, core::ChosenLanguage()),
      "",
  };
}

std::string ResultsFileName(std::string_view typed_base) {
  return core::Cp866ToUtf8(typed_base) + ".res";
}

namespace {

enum class ExistingFile { kKeep = 1, kReplace = 2, kOtherName = 3 };

// A results file of that name is there already (a session before this one):
// keep it and add this session at its end (the first choice, Enter), replace
// it, or give another name.
tui::ChoiceItems ExistingFileItems() {
  tui::ChoiceItems slots;
  slots.fill(" ");
  slots[0] = core::Tr(" ДОПИСАТЬ В КОНЕЦ ФАЙЛА "_cp);
  slots[1] = core::Tr("     ЗАМЕНИТЬ ФАЙЛ      "_cp);
  slots[2] = core::Tr("   ВВЕСТИ ДРУГОЕ ИМЯ    "_cp);
  return slots;
}

ExistingFile AskAboutExistingFile() {
  static const tui::ChoiceItems items = ExistingFileItems();
  const tui::WindowState form = tui::SaveWindowState();
  tui::FileChoicePrompt();
  const auto choice = static_cast<ExistingFile>(tui::ChoiceList(28, 16, 3, core::Tr("ФАЙЛ ОТЧЕТА УЖЕ ЕСТЬ"_cp), items));
  tui::RestoreWindowState(form);
  RegistrationStatus();
  tui::ShowCursor(true);
  return choice;
}

// The header written into the file the name leads to, as the user chose; the
// file's identity on success, else the box has told why and nullopt.
std::optional<core::FileIdentity> StartResultsFile(const std::string& base, const std::string& file,
                                                   const std::string& bytes) {
  const std::string_view again = core::Tr("Введите другое имя файла отчета"_cp);
  const std::string_view create = core::Text(core::Msg::kCouldNotCreateFile);
  // The name typed is the name used: never cut to what the field shows.
  if (base.size() > kFileFieldWidth) {
    ShowFileError(core::Tr("Слишком длинное имя файла отчета"_cp), file,
                  std::string(core::Tr("допускается не более "_cp)) + std::to_string(kFileFieldWidth) +
                      std::string(core::Tr(" знаков"_cp)),
                  again);
    return std::nullopt;
  }
  core::FileIdentity identity;
  std::optional<std::string> failure;
  std::string_view action = create;
  const core::NameKind kind = core::KindOfName(file);
  if (kind == core::NameKind::kRegular) {
    switch (AskAboutExistingFile()) {
      case ExistingFile::kKeep:
        action = core::Text(core::Msg::kCouldNotAppendFile);
        failure = core::AppendFileBytes(file, bytes, nullptr, &identity);
        break;
      case ExistingFile::kReplace:
        failure = core::ReplaceFileBytes(file, bytes, &identity);
        break;
      case ExistingFile::kOtherName:
        return std::nullopt;
    }
  } else if (kind == core::NameKind::kMissing || kind == core::NameKind::kUnknown) {
    failure = core::CreateFileBytes(file, bytes, &identity);
  } else {
    // A link, a FIFO, a device or a folder is never opened, let alone cut short.
    failure = core::DescribeKind(kind);
  }
  if (failure) {
    ShowFileError(action, file, *failure, again);
    return std::nullopt;
  }
  return identity;
}

}  // namespace

void RegisterUser() {
  tui::ShowCursor(true);
  tui::StatusLine(core::Tr("                                  Регистрация"_cp));
  tui::TextWindow w;
  tui::OpenBox(w, 20, 7, 59, 13, 7, 0, 2, 4, core::Tr("Регистрация"_cp));

  WriteLabels();
  const std::string name = tui::EditText(kFieldColumn, kNameRow, core::Tr("Неизвестный"_cp));
  const std::string group = tui::EditText(kFieldColumn, kGroupRow, core::Tr("Неизвестная"_cp));
  std::string bytes;
  for (const auto& line : ResultsHeader(name, group)) core::AppendLine(bytes, line);

  while (true) {
    const std::string base = tui::EditText(kFieldColumn, kFileRow, "Noname");
    const std::string file = ResultsFileName(base);
    if (const auto identity = StartResultsFile(base, file, bytes)) {
      Run().ReportFileName = file;
      Run().RegisteredFileName = file;
      Run().RegisteredFile = *identity;
      Run().RegisteredFileHeld = core::HeldFile::Hold(file, *identity);
      break;
    }
    RegistrationStatus();
    RedrawForm(name, group);
  }

  tui::ShowCursor(false);
  tui::PressSpacePrompt();
  tui::WaitForKey(platform::kSpace);
  tui::CloseWindow(w);
  tui::ShowCursor(true);
}

std::string FileBesideResults(std::string_view results_file_name, std::string_view extension) {
  // Start of each of the last three characters (UTF-8 continuation bytes are
  // 10xxxxxx).
  std::size_t end = results_file_name.size();
  for (int k = 0; k < 3; ++k) {
    if (end == 0) return std::string(extension);
    --end;
    while (end > 0 && (static_cast<unsigned char>(results_file_name[end]) & 0xC0) == 0x80) --end;
  }
  return std::string(results_file_name.substr(0, end)) + std::string(extension);
}

}  // namespace shell
