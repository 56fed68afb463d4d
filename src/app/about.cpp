#include "app/about.h"

#include "core/cp866.h"
#include "core/messages.h"
#include "platform/console_device.h"
#include "tui/console.h"
#include "tui/menu.h"
#include "tui/window.h"

namespace app {

void ShowAbout() {
  tui::ShowCursor(false);
  tui::TextWindow w;
  tui::OpenBox(w, 18, 5, 61, 20, 7, 0, 2, 0, core::Tr("О программе"_cp));

  tui::SetForeground(4);
  tui::WriteCentered(2, 2, 39, core::Tr("TAVIK - Комплексная программа расчета"_cp));
  tui::WriteCentered(2, 3, 39, core::Tr("коэффициента шума и селективности"_cp));
  tui::WriteCentered(2, 4, 39, core::Tr("по побочным каналам приема"_cp));

  tui::SetForeground(0);
  tui::WriteAt(2, 7, core::Tr("Постановка задачи  : Команда TAVIK"_cp));
  tui::WriteAt(2, 8, core::Tr("Методика расчета   : Команда TAVIK"_cp));
  tui::WriteAt(2, 9, core::Tr("Модели транзисторов: Команда TAVIK"_cp));
  tui::WriteAt(2, 10, core::Tr("Программирование   : Команда TAVIK"_cp));
  tui::WriteAt(2, 11, core::Tr("Справочные данные  : Команда TAVIK"_cp));
  tui::WriteAt(2, 13, core::Tr("Тестирование       : Команда TAVIK"_cp));
  tui::WriteAt(2, 14, core::Tr("Документация       : Команда TAVIK"_cp));
  tui::WriteCentered(2, 16, 39, core::Tr("Кафедра РПУ, проект TAVIK, 2025-2026"_cp));

  tui::PressSpacePrompt();
  tui::WaitForKey(platform::kSpace);
  tui::CloseWindow(w);
  tui::ShowCursor(true);
}

}  // namespace app
