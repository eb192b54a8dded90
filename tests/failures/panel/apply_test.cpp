// The configuration page's Apply, with each registry write, allocation and escape failing once.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <memory>
#include <optional>

#include "platform/kernel/video_port.h"
#include "platform/win32/controls/person.h"
#include "platform/win32/controls/property_sheets.h"
#include "platform/win32/shell/display_panel.h"
#include "platform/win32/shell/package_data.h"
#include "tests/support/failure_sweep.h"

namespace zrv::test {
namespace {

constexpr int kDeviceOption = 1034;
constexpr uint32_t kDeviceOptionBit = 0x800;

void Pump() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
}

// The panel open on the page, with the device's option turned on: Apply is to store it.
class ApplyDeviceOption {
 public:
  explicit ApplyDeviceOption(sim::Machine& machine) : machine_(machine) {
    sim::InstallPackageData(machine);
    thread_.emplace(machine.CreateProcess("control.exe"));
    panel_ = std::make_unique<sim::DisplayPanel>(R"(\\.\DISPLAY1)");
    Pump();
    page_ = panel_->ShowPage("zrvpcfg");
    Pump();
    EXPECT_NE(page_, nullptr);
    sim::ClickButton(GetDlgItem(page_, kDeviceOption));
    Pump();
  }

  ~ApplyDeviceOption() {
    if (IsWindow(panel_->Sheet()) && !sim::IsSheetClosed(panel_->Sheet())) {
      SendMessageA(panel_->Sheet(), PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
      Pump();
    }
    panel_.reset();
    thread_.reset();
  }

  // The page says nothing of a failure, so what Apply stored is what the caller finds.
  bool Run() {
    SendMessageA(panel_->Sheet(), PSM_PRESSBUTTON, PSBTN_APPLYNOW, 0);
    Pump();
    return Stored();
  }

  // A person who finds the option lost turns it off and on, and applies again.
  bool Again() {
    if (Stored()) return true;
    for (int click = 0; click < 2; ++click) {
      sim::ClickButton(GetDlgItem(page_, kDeviceOption));
      Pump();
    }
    return Run();
  }

 private:
  bool Stored() const {
    const std::optional<sim::RegistryValue> value = machine_.registry().Get(sim::View::KeyPathOf(0), "Capabilities");
    return value && (value->AsDword().value_or(0) & kDeviceOptionBit) != 0;
  }

  sim::Machine& machine_;
  std::optional<sim::Thread> thread_;
  std::unique_ptr<sim::DisplayPanel> panel_;
  HWND page_ = nullptr;
};

// The page's Apply writes to the registry and nothing else: it allocates from the host, and sends no escape.
TEST(Apply, StoresTheOptionOrLeavesItToStoreNextTime) {
  sim::MachineConfig config;
  config.adapter.generation = sim::Generation::kG1;
  SweepFailures<ApplyDeviceOption>(config, {sim::Service::kRegistryWrite});
}

}  // namespace
}  // namespace zrv::test
