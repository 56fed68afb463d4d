#include "app/about.h"

#include "core/cp866.h"
#include "platform/console_device.h"
#include "tui/console.h"
#include "tui/menu.h"
#include "tui/window.h"

namespace app {

void ShowAbout() {
  tui::ShowCursor(false);
  tui::TextWindow w;
  tui::OpenBox(w, 18, 5, 61, 20, 7, 0, 2, 0, "О программе"_cp);

  tui::SetForeground(4);
  tui::WriteCentered(2, 2, 39, "TAVIK - Комплексная программа расчета"_cp);
  tui::WriteCentered(2, 3, 39, "коэффициента шума и селективности"_cp);
  tui::WriteCentered(2, 4, 39, "по побочным каналам приема"_cp);

  tui::SetForeground(0);
  tui::WriteAt(2, 7, "Постановка задачи  : Команда TAVIK"_cp);
  tui::WriteAt(2, 8, "Методика расчета   : Команда TAVIK"_cp);
  tui::WriteAt(2, 9, "Модели транзисторов: Команда TAVIK"_cp);
  tui::WriteAt(2, 10, "Программирование   : Команда TAVIK"_cp);
  tui::WriteAt(2, 11, "Справочные данные  : Команда TAVIK"_cp);
  tui::WriteAt(2, 13, "Тестирование       : Команда TAVIK"_cp);
  tui::WriteAt(2, 14, "Документация       : Команда TAVIK"_cp);
  tui::WriteCentered(2, 16, 39, "Кафедра РПУ, проект TAVIK, 2025-2026"_cp);

  tui::PressSpacePrompt();
  tui::WaitForKey(platform::kSpace);
  tui::CloseWindow(w);
  tui::ShowCursor(true);
}

}  // namespace app
