// The description from which a machine is built.
#pragma once

#include <optional>
#include <string>

#include "platform/adapter/adapter_config.h"
#include "platform/machine/desktop_mode.h"
#include "platform/machine/registry.h"

namespace sim {

enum class SystemVersion { kWindows2000, kWindowsXp };

// How far the machine boots. Each stage includes those before it.
enum class BootStage {
  kHardware,  // The adapter and the system's services, but no driver.
  kMiniport,  // The miniport has found and initialised the adapter.
  kDesktop,   // The display driver has set a mode.
};

struct MachineConfig {
  SystemVersion system = SystemVersion::kWindowsXp;
  BootStage stage = BootStage::kDesktop;
  RegistryContents registry{};
  AdapterConfig adapter{};
  uint16_t servicePack = 1;
  uint64_t systemMemorySize = 512 << 20;
  bool sse2 = false;   // The processor always has MMX and SSE.
  bool ssse3 = false;  // Only where the host has it too, for the drivers run on the host.
  bool avx2 = false;   // The same.
  DesktopMode mode{};
  // Puts the adapter's second view on the desktop too, to the right of the first.
  std::optional<DesktopMode> secondMode{};
  // A user without it may only read below HKEY_LOCAL_MACHINE.
  bool administrator = true;
  // The user's token: the Administrators group is enabled in it when `administrator` holds; without that, this puts
  // the group there for denying access only.
  bool administratorsForDenyOnly = false;
  // Groups of the user's beyond Everyone and Users; some thirty of them make the token's group list longer than 1 KB.
  unsigned extraGroups = 0;
  // Whether the user holds the privilege that a shut-down needs.
  bool shutdownPrivilege = true;
  // Whether the machine runs a service control manager.
  bool serviceManager = true;
  // The service that answers the registry pipe, with the rights that the user may lack, for the package's keys only.
  bool registryService = false;
  // A board of the consumer line: its displays name their device keys under this service instead of the package's
  // miniport (which drives the board all the same). Empty for a workstation board.
  std::string consumerService;
  // The user's language, as GetLocaleInfoA gives its abbreviation.
  std::string language = "ENU";
  // Told of each registry value that is asked for, from the start of the boot on.
  Registry::ReadNote noteRegistryReads;
};

}  // namespace sim
