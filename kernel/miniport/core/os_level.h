// Which port driver the miniport runs under, and the services that only the newer ones have. Written while the driver
// loads and while it finds an adapter; read-only after that.
#pragma once

#include <video.h>

#include <cstdint>

#include "common/miniport_requests.h"

namespace zrv::mini {

// Each is null when the port driver lacks it.
struct PortServices {
  decltype(&VideoPortAllocatePool) allocatePool;
  decltype(&VideoPortFreePool) freePool;
  decltype(&VideoPortAllocateCommonBuffer) allocateCommonBuffer;
  decltype(&VideoPortReleaseCommonBuffer) releaseCommonBuffer;
  decltype(&VideoPortCreateSecondaryDisplay) createSecondaryDisplay;
  decltype(&VideoPortGetDmaAdapter) getDmaAdapter;
  decltype(&VideoPortGetVersion) getVersion;
  decltype(&VideoPortLockBuffer) lockBuffer;
  decltype(&VideoPortUnlockBuffer) unlockBuffer;
  decltype(&VideoPortSetEvent) setEvent;
  decltype(&VideoPortRegisterBugcheckCallback) registerBugcheckCallback;
};

struct SystemInfo {
  VPOSVERSIONINFO version;
  uint64_t memorySize;
};

inline OsLevel MpOsLevel = OsLevel::kWindowsXp;
inline PortServices MpPortServices;
inline SystemInfo MpVersionInfo;

inline bool MpHasNewerPort() { return MpOsLevel >= OsLevel::kWindowsXp; }

// Looks the services up and refines the level that DriverEntry found.
void MpSettleOsLevel(void* extension, const VIDEO_PORT_CONFIG_INFO& config);

}  // namespace zrv::mini
