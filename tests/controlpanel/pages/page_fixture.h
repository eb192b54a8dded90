// A machine with the package's drivers and installation, and the display panel opened on one of its devices.
#pragma once

#include <gmock/gmock.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/shell/display_panel.h"
#include "platform/win32/win32.h"

namespace zrv::test {

class PageTest : public testing::Test {
 protected:
  // The key of the first display device, where the miniport and the pages keep their values.
  static const std::string& DeviceKey();

  // Boots a first-generation board with one CRT, or a second-generation board with a CRT and a flat panel on two
  // desktops. Values set in `registry` after InstallPackageData.
  void Boot(bool withFlatPanel = false, bool administrator = true,
            const std::function<void(sim::MachineConfig&)>& adjust = {});
  sim::Machine& machine() { return *machine_; }
  void SetValue(const std::string& name, sim::RegistryValue value, const std::string& key = DeviceKey());
  std::optional<sim::RegistryValue> Value(const std::string& name, const std::string& key = DeviceKey()) const;
  // A binary value of wide text, as the miniport writes its texts.
  static sim::RegistryValue WideBinary(std::string_view text);

  // Opens the panel for the device and shows the page of the library.
  HWND Open(const std::string& library, const std::string& device = R"(\\.\DISPLAY1)");
  const std::vector<std::string>& Owners() const { return panel_->PageOwners(); }
  std::string Text(int id) const;
  bool Checked(int id) const;
  bool Enabled(int id) const;
  void Click(int id);
  // Apply reaches the pages only once one has said it changed; OK always does.
  void Apply();
  void Ok();
  bool ApplyEnabled() const;
  // Every write to the registry from now on fails, until healed.
  void FailRegistryWrites();
  // Lets `successes` more escapes through, then fails the next `failures`.
  void FailEscapes(uint64_t successes, uint64_t failures);
  // Sends a packet to the display library as a page would, on a device context of the device; answers its status.
  static int SendPacket(const std::string& device, uint32_t function, uint32_t index, const void* payload,
                        uint32_t payloadSize, void* reply, uint32_t replySize);
  void HealRegistryWrites();
  // Hands the thread's waiting messages to their windows.
  static void Pump();
  // Lets the machine's clock run, so that timers fire, then pumps.
  static void Wait(DWORD milliseconds);

  HWND page = nullptr;

 private:
  std::unique_ptr<sim::Machine> machine_;
  sim::Process* process_ = nullptr;
  std::optional<sim::Thread> thread_;
  std::unique_ptr<sim::DisplayPanel> panel_;

 protected:
  void TearDown() override;
};

}  // namespace zrv::test
