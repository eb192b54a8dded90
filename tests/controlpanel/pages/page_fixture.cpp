/*
 * Builds and takes down the simulated machine that the page tests run on, and stands in for the
 * person at the panel. Boot makes the machine, its process and its thread, Open puts a panel on
 * them, and the remaining helpers act on the page last opened. Helpers that press something pump
 * messages afterwards, so their effects are in place when they return.
 */
#include "tests/controlpanel/pages/page_fixture.h"

#include <commctrl.h>

#include <cstring>

#include "common/escape.h"
#include "platform/kernel/video_port.h"
#include "platform/win32/controls/person.h"
#include "platform/win32/controls/property_sheets.h"
#include "platform/win32/shell/package_data.h"

namespace zrv::test {

void PageTest::Pump() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
}

void PageTest::Wait(DWORD milliseconds) {
  Sleep(milliseconds);
  Pump();
}

const std::string& PageTest::DeviceKey() {
  static const std::string key = sim::View::KeyPathOf(0);
  return key;
}

// The callback runs after the defaults are set, so it can override them, for example by resetting
// secondMode. A second Boot in one test needs TearDown first: otherwise the old machine is
// destroyed while the panel and thread still belong to it.
void PageTest::Boot(bool withFlatPanel, bool administrator, const std::function<void(sim::MachineConfig&)>& adjust) {
  sim::MachineConfig config;
  config.adapter.generation = withFlatPanel ? sim::Generation::kG2 : sim::Generation::kG1;
  if (withFlatPanel) {
    config.adapter.monitors.push_back(sim::MonitorConfig{sim::Output::kPanel});
    config.secondMode = sim::DesktopMode{1024, 768, 32, 60};
  }
  config.administrator = administrator;
  config.registryService = !administrator;
  if (adjust) adjust(config);
  machine_ = std::make_unique<sim::Machine>(std::move(config));
  sim::InstallPackageData(*machine_);
  process_ = &machine_->CreateProcess("control.exe");
  thread_.emplace(*process_);
}

// Releases in reverse order of creation, as the sheet needs its thread and machine to close.
// Cancel is pressed only if the test has not already closed the sheet. Running twice does no harm,
// which matters because the test framework calls this again after a test's own call.
void PageTest::TearDown() {
  if (panel_ != nullptr) {
    if (IsWindow(panel_->Sheet()) && !sim::IsSheetClosed(panel_->Sheet())) {
      SendMessageA(panel_->Sheet(), PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
      Pump();
    }
    panel_.reset();
  }
  thread_.reset();
  machine_.reset();
}

void PageTest::SetValue(const std::string& name, sim::RegistryValue value, const std::string& key) {
  machine_->registry().Set(key, name, std::move(value));
}

std::optional<sim::RegistryValue> PageTest::Value(const std::string& name, const std::string& key) const {
  return machine_->registry().Get(key, name);
}

// "VR" becomes the six bytes 'V', 0, 'R', 0, 0, 0, the last two being the terminator.
sim::RegistryValue PageTest::WideBinary(std::string_view text) {
  sim::RegistryValue value{REG_BINARY, {}};
  for (const char c : text) value.data.insert(value.data.end(), {static_cast<uint8_t>(c), 0});
  value.data.insert(value.data.end(), {0, 0});
  return value;
}

// Returns null, and leaves `page` null, if no sheet came up.
HWND PageTest::Open(const std::string& library, const std::string& device) {
  panel_ = std::make_unique<sim::DisplayPanel>(device);
  Pump();
  page = panel_->Sheet() != nullptr ? panel_->ShowPage(library) : nullptr;
  Pump();
  return page;
}

std::string PageTest::Text(int id) const {
  char text[256] = {};
  GetDlgItemTextA(page, id, text, sizeof text);
  return text;
}

// A button in the indeterminate state counts as not checked.
bool PageTest::Checked(int id) const { return IsDlgButtonChecked(page, id) == BST_CHECKED; }
bool PageTest::Enabled(int id) const { return IsWindowEnabled(GetDlgItem(page, id)) != FALSE; }

void PageTest::Click(int id) {
  sim::ClickButton(GetDlgItem(page, id));
  Pump();
}

void PageTest::Apply() {
  SendMessageA(panel_->Sheet(), PSM_PRESSBUTTON, PSBTN_APPLYNOW, 0);
  Pump();
}

void PageTest::Ok() {
  SendMessageA(panel_->Sheet(), PSM_PRESSBUTTON, PSBTN_OK, 0);
  Pump();
}

bool PageTest::ApplyEnabled() const { return IsWindowEnabled(GetDlgItem(panel_->Sheet(), sim::kApplyButton)) != FALSE; }

// No write succeeds first, and the next 1000 fail.
void PageTest::FailRegistryWrites() { machine_->faults().Fail(sim::Service::kRegistryWrite, 0, 1000); }
void PageTest::FailEscapes(uint64_t successes, uint64_t failures) {
  machine_->faults().Fail(sim::Service::kEscape, successes, failures);
}

// The size in the header counts header and payload together. The payload is copied into the packet
// first, so `reply` may be the same buffer. Answers -1 if the device gives no context.
int PageTest::SendPacket(const std::string& device, uint32_t function, uint32_t index, const void* payload,
                         uint32_t payloadSize, void* reply, uint32_t replySize) {
  const HDC dc = CreateDCA(nullptr, device.c_str(), nullptr, nullptr);
  if (dc == nullptr) return -1;
  const EscapePacketHeader header{uint32_t{sizeof header} + payloadSize, function, index, 0};
  std::vector<uint8_t> packet(header.size);
  std::memcpy(packet.data(), &header, sizeof header);
  if (payloadSize != 0) std::memcpy(packet.data() + sizeof header, payload, payloadSize);
  const int status =
      ExtEscape(dc, ZRV_ESCAPE_PACKET, static_cast<int>(packet.size()), reinterpret_cast<LPCSTR>(packet.data()),
                static_cast<int>(replySize), static_cast<LPSTR>(reply));
  DeleteDC(dc);
  return status;
}

void PageTest::HealRegistryWrites() { machine_->faults().Heal(sim::Service::kRegistryWrite); }

}  // namespace zrv::test
