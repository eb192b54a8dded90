// The configuration page's Apply, with each registry write, allocation and escape failing once.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <bit>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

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

  // What was not stored leaves the page changed, so a person who presses Apply again stores it; without a change
  // Apply is not offered and pressing it does nothing.
  bool Again() { return Run(); }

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

// The adjustment library's page (or, with `GammaOnly`, its gamma page) with the red gamma raised to 2: Apply is to
// store it, with the display state.
template <bool kGammaOnly>
class ApplyGamma {
 public:
  explicit ApplyGamma(sim::Machine& machine) : machine_(machine) {
    sim::InstallPackageData(machine);
    if (kGammaOnly) machine.registry().Set(kAdjustmentKey, "GammaOnly", sim::RegistryValue::Dword(1));
    thread_.emplace(machine.CreateProcess("control.exe"));
    panel_ = std::make_unique<sim::DisplayPanel>(R"(\\.\DISPLAY1)");
    Pump();
    page_ = panel_->ShowPage("zrvpadj");
    Pump();
    EXPECT_NE(page_, nullptr);
    EXPECT_EQ(GetDlgItem(page_, kHSync) == nullptr, kGammaOnly);
    sim::DragTrackBar(GetDlgItem(page_, kRedSlider), 200);
    Pump();
  }

  ~ApplyGamma() {
    if (IsWindow(panel_->Sheet()) && !sim::IsSheetClosed(panel_->Sheet())) {
      SendMessageA(panel_->Sheet(), PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
      Pump();
    }
    panel_.reset();
    thread_.reset();
  }

  bool Run() {
    SendMessageA(panel_->Sheet(), PSM_PRESSBUTTON, PSBTN_APPLYNOW, 0);
    Pump();
    return Stored();
  }

  // As on the configuration page: what was not stored leaves Apply offered.
  bool Again() { return Run(); }

 private:
  static constexpr char kAdjustmentKey[] = R"(SOFTWARE\DENTROVA\QVLZEADJUSTMENT)";
  static constexpr int kRedSlider = 1047;
  static constexpr int kHSync = 1072;

  bool Stored() const {
    const std::optional<sim::RegistryValue> value = machine_.registry().Get(kAdjustmentKey, "DisplayGammaValueR");
    return value && value->AsDword() == std::bit_cast<uint32_t>(2.0f);
  }

  sim::Machine& machine_;
  std::optional<sim::Thread> thread_;
  std::unique_ptr<sim::DisplayPanel> panel_;
  HWND page_ = nullptr;
};

// The configuration page's Apply writes to the registry and nothing else: it allocates from the host, and sends no
// escape.
TEST(Apply, StoresTheOptionOrLeavesItToStoreNextTime) {
  sim::MachineConfig config;
  config.adapter.generation = sim::Generation::kG1;
  SweepFailures<ApplyDeviceOption>(config, {sim::Service::kRegistryWrite});
}

// The adjustment pages' Apply writes the gamma values and the display state that the miniport hands over by escapes.
// Each service on each page is a test of its own, so that they run side by side.
class ApplyOnAPage : public ::testing::TestWithParam<std::tuple<sim::Service, bool>> {};

TEST_P(ApplyOnAPage, StoresTheGammaOrLeavesItToStoreNextTime) {
  sim::MachineConfig config;
  config.adapter.generation = sim::Generation::kG1;
  const auto [service, gammaOnly] = GetParam();
  if (gammaOnly) {
    SweepFailures<ApplyGamma<true>>(config, {service});
  } else {
    SweepFailures<ApplyGamma<false>>(config, {service});
  }
}

std::string NameOfPage(const ::testing::TestParamInfo<std::tuple<sim::Service, bool>>& info) {
  const auto [service, gammaOnly] = info.param;
  return std::string(service == sim::Service::kEscape ? "Escapes" : "RegistryWrites") +
         (gammaOnly ? "OnTheGammaPage" : "OnTheAdjustmentPage");
}

INSTANTIATE_TEST_SUITE_P(, ApplyOnAPage,
                         ::testing::Combine(::testing::Values(sim::Service::kRegistryWrite, sim::Service::kEscape),
                                            ::testing::Bool()),
                         NameOfPage);

}  // namespace
}  // namespace zrv::test
