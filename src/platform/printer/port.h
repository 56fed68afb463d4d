// The printer as the program sees it: its state as the print dialog tells it
// and "send one line".  Behind it stand the system's print service, a Linux
// printer device, the page's print view, or a fake; which of them the
// program has is the edition's choice (SetSystemPrinterSources).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The printer's state as the print dialog tells it to the user.
enum class PrinterStatus : std::uint8_t {
  NotSelected,  // not there, switched off or off line: "not connected"
  Busy,         // on line but not taking data now (busy, out of paper, an error)
  Ready,        // takes data now
};

class PrinterPort {
 public:
  virtual ~PrinterPort() = default;
  // Asks the printer for its state now.
  virtual PrinterStatus Status() = 0;
  // Sends one line of CP866 text (without its line end) and a line end.  The
  // first line begins the printout.  Returns the reason (CP866) when the line
  // could not be sent; the printout is then given up and needs no EndJob.
  virtual std::optional<std::string> SendLine(std::string_view line) = 0;
  // Ends the printout: everything sent so far is printed.  Nothing happens
  // when no line was sent.  Returns the reason (CP866) of a failure.
  virtual std::optional<std::string> EndJob() = 0;
  // Gives the printout up: the print service cancels its job (what went to a
  // device is out already).  Nothing happens when no line was sent.  Returns
  // the reason (CP866) when the job could not be cancelled.
  virtual std::optional<std::string> CancelJob() { return std::nullopt; }
  // Which printer this is, for messages (CP866).
  virtual std::string Describe() const = 0;

  // The user's way out: asked every few hundredths of a second while a call
  // waits on the printer or the print service; true gives that wait up at
  // once (the call then fails with the reason kGivenUp).  Every wait also has
  // a time limit of its own.
  std::function<bool()> give_up;

 protected:
  bool GivingUp() const { return give_up && give_up(); }
};

// The reason of a call given up by the user (CP866).
std::string GivenUpReason();

// Where a printer may come from.  The program uses the system's sources; tests
// put their own in.
struct PrinterSources {
  // The value of TAVIK_PRINTER: a device path (any name with a "/") forces that
  // device, another name forces that print-service destination; empty = none.
  std::string forced;
  // A port on the named print-service destination ("" = the user's default);
  // when `must_exist`, null unless the destination exists now.  give_up (may
  // be empty) breaks off that look-up as it does the port's own waits.
  std::function<std::unique_ptr<PrinterPort>(const std::string& name, bool must_exist,
                                             const std::function<bool()>& give_up)>
      service;
  // A port on a printer device; when `must_open`, null unless the device
  // opens for writing now.
  std::function<std::unique_ptr<PrinterPort>(const std::string& path, bool must_open)> device;
  // The devices tried in turn when there is no print-service destination.
  std::vector<std::string> device_paths;
};

// The printers of the program, as the edition has them (the terminal
// edition: TAVIK_PRINTER, CUPS, /dev/lp0 and /dev/usb/lp0; the web edition:
// the page's print view).  The edition sets them once at start-up; until then
// there is none, and a printer is never found.
void SetSystemPrinterSources(std::function<PrinterSources()> sources);
PrinterSources SystemPrinterSources();

// Chooses the printer when the user prints: the forced one if TAVIK_PRINTER
// names one; else the print service's default destination if there is one;
// else the first printer device that opens for writing.  When there is none,
// the port answers "not selected" and looks again about once a second, so a
// printer that is switched on or plugged in while the dialog waits is found.
std::unique_ptr<PrinterPort> ChoosePrinterPort(const PrinterSources& sources);
std::unique_ptr<PrinterPort> ChoosePrinterPort();
// The same choice made when the port is first asked for its state, so that
// a print service that does not answer keeps no one waiting before the
// dialog is there to give up in.
std::unique_ptr<PrinterPort> ChoosePrinterPortWhenAsked(const PrinterSources& sources);

}  // namespace platform
