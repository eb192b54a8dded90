// The record that the miniport adds to the crash dump when a thread hangs in the display driver.
#include <array>

#include "common/numeric.h"
#include "kernel/miniport/core/callbacks.h"
#include "kernel/miniport/core/device_extension.h"
#include "kernel/miniport/core/os_level.h"
#include "kernel/miniport/core/registers.h"

namespace zrv::mini {
namespace {

constexpr FamilySet kFamiliesWithDumpedRegisters{5, 6, 7, 8, 22, 23, 24, 42, 43, 47, 48, 49, 51};

struct BugcheckDump {
  uint32_t driverCode = 0x5A525642;  // 'ZRVB'
  uint32_t blockCode = 0x424C4B30;   // 'BLK0'
  uint32_t size = kBugcheckDumpSize;
  uint32_t version = 0x10001;
  uint32_t chipRevision;
  uint8_t agpRate;
  uint8_t agpGeneration;
  uint16_t deviceId;
  uint16_t subsystemVendorId;
  uint16_t subsystemId;
  PciIdentity hostBridge;
  uint32_t driverBuild = 1030;
  uint32_t flags = 0;
  uint64_t systemMemorySize;
  uint32_t memorySize;
  uint16_t memoryClock;
  uint16_t engineClock;
  uint32_t ringSize = 0;  // The ring is the display driver's, and is not recorded.
  uint32_t engineStatus = 0;
  uint32_t ringReadIndex = 0;
  uint32_t ringWriteIndex = 0;
  std::array<uint8_t, 1096> ring{};
};
static_assert(sizeof(BugcheckDump) == kBugcheckDumpSize);

}  // namespace

void MpBugcheckCallback(void* extension, ULONG, UCHAR* buffer, ULONG length) {
  if (length != sizeof(BugcheckDump)) return;
  const MiniportDeviceExtension& ext = ExtensionOf(extension);
  BugcheckDump dump{.chipRevision = ext.ChipRevision,
                    .agpRate = ext.AgpRate,
                    .agpGeneration = ext.AgpGeneration,
                    .deviceId = ext.DeviceId,
                    .subsystemVendorId = ext.SubsystemVendorId,
                    .subsystemId = ext.SubsystemId,
                    .hostBridge = ext.HostBridge,
                    .systemMemorySize = MpVersionInfo.memorySize,
                    .memorySize = ext.MemorySize,
                    .memoryClock = ext.BiosChipInfo.memoryClock,
                    .engineClock = ext.BiosChipInfo.engineClock};
  if (const RegisterAperture registers = ext.Registers[0];
      registers && kFamiliesWithDumpedRegisters.Contains(ext.ChipFamily)) {
    dump.ringReadIndex = registers.Read(ring::kReadIndex);
    dump.engineStatus = registers.Read(engine_status::kRegister);
    dump.ringWriteIndex = registers.Read(ring::kWriteIndex);
  }
  StoreUnaligned(buffer, dump);
}

}  // namespace zrv::mini
