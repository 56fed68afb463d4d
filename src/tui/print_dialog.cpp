#include "tui/print_dialog.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <string_view>
#include <thread>

#include "core/cp866.h"
#include "core/messages.h"
#include "core/text_file.h"
#include "tui/alert.h"
#include "tui/console.h"
#include "tui/window.h"

namespace tui {

namespace {

using platform::PrinterStatus;

constexpr std::size_t kMaxLine = 255;  // the longest line the program handles

std::string_view StateText(PrinterStatus status) {
  switch (status) {
    case PrinterStatus::NotSelected: return core::Tr("Принтер не подключен ...."_cp);
    case PrinterStatus::Busy: return core::Tr("Нажмите <ON LINE> ! ...."_cp);
    case PrinterStatus::Ready:
      break;
  }
  return core::Tr("Результаты выводятся ...."_cp);
}

void ShowStateText(std::string_view text) {
  MoveCursor(2, 3);
  WriteText(text);
  WriteText(core::Tr("Отказ - ПРОБЕЛ"_cp));
  // The texts differ in length: blank the rest of the row, so that no letter
  // of a longer one stays behind a shorter one.
  PutChars(CursorColumn(), 3, CurrentWindow().Width() - CursorColumn() + 1, ' ', CurrentAttribute());
}

void ShowState(PrinterStatus status) { ShowStateText(StateText(status)); }

// The hint's two rows above the state: written while the printer is not
// connected, blank otherwise.
void ShowHint(const std::array<std::string, 2>& hint) {
  const int width = CurrentWindow().Width();
  for (int row = 1; row <= 2; ++row) {
    PutChars(1, row, width, ' ', CurrentAttribute());
    const std::string& text = hint[static_cast<std::size_t>(row - 1)];
    PutText(2, row, std::string_view(text).substr(0, static_cast<std::size_t>(std::max(0, width - 2))),
            CurrentAttribute());
  }
}

// The character of a key that is waiting (0 for an extended key); nothing
// when no key waits.
std::optional<std::uint8_t> TakeWaitingKey() {
  if (!KeyWaiting()) return std::nullopt;
  return ReadKey().code;
}

// The user gives up with Esc or Space at any moment: the keys are looked at
// between lines, while the dialog waits, and through the port while one of
// its calls waits on the printer or the print service.  Other keys are dropped.
class GiveUpKeys {
 public:
  // One waiting key is read each time.
  bool Pressed() {
    if (!pressed_) {
      const auto key = TakeWaitingKey();
      pressed_ = key && (*key == platform::kEsc || *key == platform::kSpace);
    }
    return pressed_;
  }
  bool given_up() const { return pressed_; }
  void Reset() { pressed_ = false; }

 private:
  bool pressed_ = false;
};

// Waits until the printer is ready; false when the user gave up.
bool WaitUntilReady(platform::PrinterPort& printer, const PrintPacing& pacing, GiveUpKeys& keys,
                    const platform::PrinterSources& sources) {
  bool hinted = false;
  while (true) {
    const PrinterStatus status = printer.Status();
    ShowState(status);
    if (status == PrinterStatus::NotSelected || hinted) {
      hinted = status == PrinterStatus::NotSelected;
      ShowHint(hinted ? NotConnectedHint(printer.Describe(), sources) : std::array<std::string, 2>{});
    }
    if (keys.Pressed()) return false;
    if (status == PrinterStatus::Ready) return true;
    // A print service is asked a few times a second, not in a busy loop;
    // Space is still answered at once.
    const auto next_query = std::chrono::steady_clock::now() + pacing.query_interval;
    for (auto now = std::chrono::steady_clock::now(); now < next_query; now = std::chrono::steady_clock::now()) {
      std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pacing.key_poll, next_query - now));
      if (keys.Pressed()) return false;
    }
  }
}

std::string ShownName(const std::string& file_name) { return core::Utf8ToCp866(file_name); }

}  // namespace

std::array<std::string, 2> NotConnectedHint(const std::string& described, const platform::PrinterSources& sources) {
  std::array<std::string, 2> hint;
  // The printer chosen, or (as the port describes one still looked for)
  // what was looked for and not found.
  if (!sources.forced.empty() || described != std::string_view(core::Tr("принтер не выбран"_cp))) {
    hint[0] = std::string(core::Tr("Не принимает задания: "_cp)) + described;
  } else {
    std::string devices;
    for (const std::string& path : sources.device_paths) devices += (devices.empty() ? "" : ", ") + ShownName(path);
    if (sources.service && !devices.empty())
      hint[0] = std::string(core::Tr("Нет очереди печати по умолчанию (CUPS), нет "_cp)) + devices;
    else if (sources.service)
      hint[0] = std::string(core::Tr("Нет очереди печати по умолчанию (CUPS)"_cp));
    else if (!devices.empty())
      hint[0] = std::string(core::Tr("Нет "_cp)) + devices;
  }
  if (!sources.forced.empty())
    hint[1] = std::string(core::Tr("Принтер задан: TAVIK_PRINTER="_cp)) + ShownName(sources.forced);
  else if (sources.service || sources.device)
    hint[1] = std::string(core::Tr("Другой принтер: TAVIK_PRINTER=очередь или устройство"_cp));
  return hint;
}

void PrintReport(const std::string& file_name) {
  // Kept until the next printout: a print-service call given up may still
  // be finishing, and nobody should wait for it now.
  static std::unique_ptr<platform::PrinterPort> printer;
  const platform::PrinterSources sources = platform::SystemPrinterSources();
  printer = platform::ChoosePrinterPortWhenAsked(sources);
  PrintReport(file_name, *printer, PrintPacing{}, sources);
}

void PrintReport(const std::string& file_name, platform::PrinterPort& printer, const PrintPacing& pacing,
                 const platform::PrinterSources& sources) {
  TextWindow w;
  InitWindow(w, 5, 5, 75, 7, 4, 15);
  SetFrame(w, 2, 15, core::Tr("Печать"_cp));
  SetShadow(w, 8);
  OpenWindow(w);

  GiveUpKeys keys;
  printer.give_up = [&keys] { return keys.Pressed(); };
  struct Forget {  // the port may outlive this dialog
    platform::PrinterPort& printer;
    ~Forget() { printer.give_up = nullptr; }
  } forget{printer};

  if (!WaitUntilReady(printer, pacing, keys, sources)) {
    CloseWindow(w);
    return;
  }

  std::string reason;
  const auto lines = core::ReadTextLines(file_name, core::ReadError::kFails, &reason);
  if (!lines) {
    // Nothing is printed, but the user is told why.
    ShowAlert({std::string(core::Tr("Файл не удалось прочитать:"_cp)), ShownName(file_name),
               reason.empty() ? std::string(core::Tr("ошибка чтения"_cp)) : reason,
               std::string(core::Tr("Ничего не напечатано."_cp))});
    CloseWindow(w);
    return;
  }

  std::optional<std::string> failure;
  std::size_t sent = 0;
  for (const auto& line : *lines) {
    if (keys.Pressed()) break;  // that line is not printed
    if ((failure = printer.SendLine(std::string_view(line).substr(0, kMaxLine)))) break;
    ++sent;
  }
  if (!failure && !keys.given_up()) failure = printer.EndJob();
  if (keys.given_up()) {
    // Given up: the job is taken back, not printed in part.  A key pressed
    // again stops waiting for that too.
    keys.Reset();
    ShowStateText(core::Tr("Задание отменяется ...."_cp));
    (void)KeyWaiting();  // shown now: the cancel may keep us a moment
    if (auto reason = printer.CancelJob())
      ShowAlert({std::string(core::Tr("Печать прервана"_cp)), ShownName(file_name), printer.Describe() + ":",
                 std::string(core::Tr("задание не удалось отменить: "_cp)) + *reason});
    CloseWindow(w);
    return;
  }
  if (failure) {
    std::string count = std::string(core::Tr("Передано строк: "_cp)) + std::to_string(sent) +
                        std::string(core::Tr(" из "_cp)) + std::to_string(lines->size());
    ShowAlert({std::string(core::Tr("Печать не удалась"_cp)), ShownName(file_name), printer.Describe() + ":", *failure,
               count});
  }
  CloseWindow(w);
}

}  // namespace tui
