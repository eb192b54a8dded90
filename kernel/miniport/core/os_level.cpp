/*
 * Settles which port services can be called and which OS level applies. The level already in
 * MpOsLevel decides whether services are looked up at all; the version service, if found, then
 * refines that level.
 */
#include "kernel/miniport/core/os_level.h"

namespace zrv::mini {
namespace {

PortServices LookUpPortServices(void* extension, const VIDEO_PORT_CONFIG_INFO& config) {
  // The service type is deduced from the field, so the cast always matches the pointer it is
  // stored in.
  const auto lookUp = [&]<typename Service>(Service& service, const char* name) {
    service = reinterpret_cast<Service>(config.VideoPortGetProcAddress(extension, name));
  };
  PortServices services;
  lookUp(services.allocatePool, "VideoPortAllocatePool");
  lookUp(services.freePool, "VideoPortFreePool");
  lookUp(services.allocateCommonBuffer, "VideoPortAllocateCommonBuffer");
  lookUp(services.releaseCommonBuffer, "VideoPortReleaseCommonBuffer");
  lookUp(services.createSecondaryDisplay, "VideoPortCreateSecondaryDisplay");
  lookUp(services.getDmaAdapter, "VideoPortGetDmaAdapter");
  lookUp(services.getVersion, "VideoPortGetVersion");
  lookUp(services.lockBuffer, "VideoPortLockBuffer");
  lookUp(services.unlockBuffer, "VideoPortUnlockBuffer");
  lookUp(services.setEvent, "VideoPortSetEvent");
  lookUp(services.registerBugcheckCallback, "VideoPortRegisterBugcheckCallback");
  return services;
}

// Versions without a level of their own keep the fallback: 5.1 with service pack 3, for example,
// leaves the level as it was.
OsLevel LevelOfVersion(const VPOSVERSIONINFO& version, OsLevel fallback) {
  if (version.MajorVersion == 6) return OsLevel::kVersion6;
  if (version.MajorVersion != 5) return fallback;
  if (version.MinorVersion == 2) return OsLevel::kVersion52;
  if (version.MinorVersion == 1 && version.ServicePackMajor == 1) return OsLevel::kWindowsXpSp1;
  if (version.MinorVersion == 1 && version.ServicePackMajor == 2) return OsLevel::kWindowsXpSp2;
  return fallback;
}

}  // namespace

void MpSettleOsLevel(void* extension, const VIDEO_PORT_CONFIG_INFO& config) {
  MpPortServices = MpHasNewerPort() ? LookUpPortServices(extension, config) : PortServices{};
  // Stored before the version query, so the memory size is available even when that query fails
  // and the version stays zero.
  MpVersionInfo = {.version{}, .memorySize = config.SystemMemorySize};

  VPOSVERSIONINFO version{.Size = sizeof version};
  if (!MpPortServices.getVersion || MpPortServices.getVersion(extension, &version) != NO_ERROR) return;
  MpVersionInfo.version = version;
  MpOsLevel = LevelOfVersion(version, MpOsLevel);
}

}  // namespace zrv::mini
