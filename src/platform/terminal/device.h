// The console device of a real terminal (the terminal description from
// ncursesw).
#pragma once

#include <memory>

#include "platform/console_device.h"
#include "platform/graphics/presenter_port.h"

namespace platform {

class TerminalDevice : public ConsoleDevice, public RawTerminal {
 public:
  // Takes over the terminal (full screen, keys, colours, signal handlers that
  // restore it).  Throws std::runtime_error with a plain message when standard
  // input or output is not a terminal.
  static std::unique_ptr<TerminalDevice> Open();
  ~TerminalDevice() override;  // restores the terminal

  void Present(const ScreenBuffer& screen) override;
  Key ReadKey() override;
  std::optional<Key> PollKey() override;
  bool InputWaiting() override;

  // Raw access for the graphics presenters (graphics_presenter_port.h).  The
  // open device is the program's CurrentRawTerminal().
  void SuspendDrawing() override;
  void ResumeDrawing() override;
  bool WriteRaw(std::string_view bytes) override;
  std::string ReadRaw(int timeout_ms, const std::function<bool(std::string_view)>& complete) override;
  TerminalGeometry Geometry() override;

 private:
  TerminalDevice();
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform
