// The video port as the rest of the machine sees it: it loads and starts the miniport, and carries requests, power
// changes and enumerations to the adapter's views.
#pragma once

#include <ntddk.h>
#include <video.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/adapter/pci.h"
#include "platform/machine/module.h"

namespace sim {

struct Kernel;
class VideoPort;

struct ChildDevice {
  VP_STATUS answer;
  VIDEO_CHILD_TYPE type;
  ULONG id;
  std::vector<uint8_t> descriptor;

  bool Exists() const { return answer == VIDEO_ENUM_MORE_DEVICES || answer == ERROR_MORE_DATA; }
};

// One desktop of the adapter: a PCI function, or the secondary display that the miniport created for one. Its address
// is the device object that capture drivers pass.
class View {
 public:
  static constexpr ULONG kChildDescriptorSize = 256;

  View(VideoPort& port, int number, PciAddress function, bool isSecondaryDisplay);
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  // The registry key of view `number`, below HKEY_LOCAL_MACHINE.
  static std::string KeyPathOf(int number);

  int Number() const { return number_; }
  std::string KeyPath() const { return KeyPathOf(number_); }
  std::string DeviceName() const { return "\\Device\\Video" + std::to_string(number_); }
  PciAddress Function() const { return function_; }
  bool IsSecondaryDisplay() const { return isSecondaryDisplay_; }
  void* Extension() { return extension_.data(); }

  // Answers the miniport's status, and copies back as many bytes as it reports.
  DWORD IoControl(DWORD code, const void* input, DWORD inputSize, void* output, DWORD outputSize,
                  DWORD* returned = nullptr, KPROCESSOR_MODE sender = KernelMode);

  VP_STATUS SetPowerState(ULONG state, ULONG id = DISPLAY_ADAPTER_HW_ID);
  VP_STATUS GetPowerState(ULONG state, ULONG id = DISPLAY_ADAPTER_HW_ID);
  // Index 0 asks for the display with an ACPI identifier.
  ChildDevice QueryChild(ULONG index, ULONG acpiId = 0, ULONG descriptorSize = kChildDescriptorSize);
  // The children that exist, from index 1 on.
  std::vector<ChildDevice> EnumerateChildren();
  VP_STATUS QueryInterface(QUERY_INTERFACE& query);
  bool ResetHardware();
  // What the miniport adds to a crash dump; empty if it has registered nothing for that code.
  std::vector<uint8_t> CollectCrashData(ULONG bugcheckCode);

  // What the port's services keep for the view.
  struct Services {
    std::vector<uint8_t> romImage;
    KDPC dpc{};
    int enumerationsRequested = 0;
    ULONG bugcheckCode = 0;
    PVIDEO_BUGCHECK_CALLBACK bugcheckCallback = nullptr;
    ULONG bugcheckDataSize = 0;
  } services;

 private:
  VideoPort& port_;
  int number_;
  PciAddress function_;
  bool isSecondaryDisplay_;
  std::vector<uint8_t> extension_;
};

struct LoggedError {
  uint32_t code;
  uint32_t uniqueValue;

  bool operator==(const LoggedError&) const = default;
};

class VideoPort {
 public:
  using DriverEntry = ULONG(PVOID driverObject, PVOID registryPath);
  using VideoBios = std::function<VP_STATUS(VIDEO_X86_BIOS_ARGUMENTS&)>;

  explicit VideoPort(Kernel& kernel);

  // Loads zrvmini unless another entry is given, and has it find and initialise every function of the adapter.
  // Answers the status of the step that failed, ERROR_INVALID_FUNCTION for HwInitialize; no view is left then.
  VP_STATUS Start(DriverEntry* entry = nullptr);
  void Stop();

  std::deque<View>& Views() { return views_; }
  const std::vector<LoggedError>& ErrorLog() const { return errorLog_; }

  // Stands for the code of the video BIOS. The default knows the connected-displays call and lets all others succeed.
  void SetVideoBios(VideoBios bios) { videoBios_ = std::move(bios); }
  const std::vector<VIDEO_X86_BIOS_ARGUMENTS>& BiosCalls() const { return biosCalls_; }

  // The mode of whoever sent the request that this thread is serving.
  static KPROCESSOR_MODE SenderMode();

  // For the port's services.
  ULONG Register(const VIDEO_HW_INITIALIZATION_DATA& miniport);
  View& ViewOf(const void* extension);
  View& AddView(PciAddress function, bool isSecondaryDisplay);
  VP_STATUS CallVideoBios(VIDEO_X86_BIOS_ARGUMENTS& arguments);
  void Log(LoggedError error) { errorLog_.push_back(error); }

 private:
  friend class View;

  VP_STATUS StartViews();
  VP_STATUS FindAdapter(View& view);
  void Unload();

  Kernel& kernel_;
  std::optional<Module> module_;
  VIDEO_HW_INITIALIZATION_DATA miniport_{};
  std::deque<View> views_;
  // The miniport is entered by one caller at a time, apart from its interrupt and deferred calls.
  std::recursive_mutex entry_;
  std::vector<LoggedError> errorLog_;
  VideoBios videoBios_;
  std::vector<VIDEO_X86_BIOS_ARGUMENTS> biosCalls_;
};

// What VIDEO_PORT_CONFIG_INFO::VideoPortGetProcAddress points to.
PVOID FindPortService(PVOID extension, PCSTR name);

}  // namespace sim
