/*
 * Checks which printer port ChoosePrinterPort picks and how the port behaves while no printer can
 * be found. Machine stands in for the computer: its Sources() hands out callbacks that log each
 * lookup and return fake ports whose description tells where they came from. The table cases
 * compare that description for one choice each, while the last test follows a single port from
 * nothing found to a printer appearing.
 */
#include "platform/printer/port.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

#include "doubles/printer_fake.h"

namespace {

using namespace std::chrono_literals;
using doubles::FakePrinterPort;
using platform::PrinterStatus;

// A machine with some print-service destinations and some devices that open.
struct Machine {
  bool has_default_destination = false;
  std::set<std::string> opening_devices;
  std::vector<std::string> asked;  // what the choice looked at, in order

  // The callbacks capture this, so the Machine must stay in place and outlive the sources and
  // whatever port keeps them.
  platform::PrinterSources Sources() {
    platform::PrinterSources s;
    s.service = [this](const std::string& name, bool must_exist,
                       const std::function<bool()>&) -> std::unique_ptr<platform::PrinterPort> {
      // The suffix records the kind of request: "?" may fail, "!" gets a port regardless, so
      // "service:?" is a lookup of the unnamed default destination that may fail.
      asked.push_back("service:" + name + (must_exist ? "?" : "!"));
      if (must_exist && !(name.empty() && has_default_destination)) return nullptr;
      auto port = std::make_unique<FakePrinterPort>();
      port->description = "service:" + name;
      return port;
    };
    s.device = [this](const std::string& path, bool must_open) -> std::unique_ptr<platform::PrinterPort> {
      asked.push_back("device:" + path + (must_open ? "?" : "!"));
      // Without must_open a path absent from the set still gives a port, as /tmp/printer needs.
      if (must_open && !opening_devices.count(path)) return nullptr;
      auto port = std::make_unique<FakePrinterPort>();
      port->description = "device:" + path;
      return port;
    };
    s.device_paths = {"/dev/lp0", "/dev/usb/lp0"};
    return s;
  }
};

struct ChoiceCase {
  const char* name;
  std::string forced;
  bool has_default_destination;
  std::set<std::string> opening_devices;
  std::string chosen;
  friend void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }
};

class PrinterChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(PrinterChoice, TakesTheFirstPrinterThereIs) {
  const auto& c = GetParam();
  Machine machine{c.has_default_destination, c.opening_devices, {}};
  auto sources = machine.Sources();
  sources.forced = c.forced;
  auto port = platform::ChoosePrinterPort(sources);
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(port->Describe(), c.chosen);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrinterChoice,
    ::testing::Values(
        ChoiceCase{"DefaultDestinationBeforeDevices", "", true, {"/dev/lp0"}, "service:"},
        ChoiceCase{"ParallelPortBeforeUsb", "", false, {"/dev/lp0", "/dev/usb/lp0"}, "device:/dev/lp0"},
        ChoiceCase{"UsbWhenTheParallelPortDoesNotOpen", "", false, {"/dev/usb/lp0"}, "device:/dev/usb/lp0"},
        // A forced printer is kept even while it is not there.
        ChoiceCase{"ForcedDevicePath", "/tmp/printer", true, {"/dev/lp0"}, "device:/tmp/printer"},
        ChoiceCase{"ForcedDestinationName", "office", true, {}, "service:office"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PrinterChoice, NothingFoundIsNotSelectedUntilAPrinterTurnsUp) {
  Machine machine;
  auto port = platform::ChoosePrinterPort(machine.Sources());
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(machine.asked, (std::vector<std::string>{"service:?", "device:/dev/lp0?", "device:/dev/usb/lp0?"}));
  // Emptied so that only lookups made by the Status calls below would show.
  machine.asked.clear();
  // Asked many times within a second, it does not search again each time.
  for (int i = 0; i < 50; ++i) EXPECT_EQ(port->Status(), PrinterStatus::NotSelected);
  EXPECT_TRUE(machine.asked.empty());
  EXPECT_NE(port->SendLine("x"), std::nullopt);

  // The port made earlier sees this change because its callbacks read the machine itself.
  machine.opening_devices.insert("/dev/usb/lp0");
  // Real time has to pass the one-second limit on searching, with 100 ms to spare.
  std::this_thread::sleep_for(1100ms);
  EXPECT_EQ(port->Status(), PrinterStatus::Ready);
  EXPECT_EQ(port->Describe(), "device:/dev/usb/lp0");
  EXPECT_EQ(port->SendLine("x"), std::nullopt);
}

}  // namespace
