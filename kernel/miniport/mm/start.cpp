// Sizing and starting the library.

#include <cstddef>
#include <memory>

#include "kernel/miniport/mm/instance.h"
#include "kernel/miniport/mm/interfaces.h"
#include "kernel/miniport/mm/registers.h"
#include "kernel/miniport/mm/registry.h"

namespace zrv::mini {
namespace mm {
namespace {

using namespace reg;

constexpr uint32_t kRegisterBaseUpperWord = 0x1A;

constexpr uint32_t kDeviceService = 2;

constexpr Flags<MmFlag> kUnitsThatNeedTheChip{MM_FLAG_NO_INTERRUPTS,   MM_FLAG_NO_I2C,  MM_FLAG_NO_VIP,
                                              MM_FLAG_NO_BUS_MASTER,   MM_FLAG_NO_GPIO, MM_FLAG_NO_CAPTURE,
                                              MM_FLAG_NO_VIDEO_CAPTURE};

bool MmIdentifyChip(MmInstance& mm) {
  mm.frameBufferPhysical = MmGetPhysicalAddress(mm.frameBuffer.data()).LowPart;
  const uint16_t deviceId = MmReadPciConfig(mm, offsetof(PCI_COMMON_HEADER, DeviceID)).value_or(0);
  if (deviceId == 0 || MmReadPciConfig(mm, kRegisterBaseUpperWord).value_or(0) == 0) return false;
  mm.deviceId = deviceId;
  mm.localMemorySize = mm.registers.Read(memory_size::kRegister) & memory_size::kSizeBits;
  MmReadOptions(mm);
  return true;
}

// The units that are not named here start from their members' initial values.
void MmStartUnits(MmInstance& mm) {
  ReadBoardTables(mm);
  if (!mm.Has(MM_FLAG_NO_I2C)) StartI2c(mm);
  if (!mm.Has(MM_FLAG_NO_INTERRUPTS)) StartInterruptDispatch(mm);
  if (!mm.Has(MM_FLAG_NO_BUS_MASTER)) StartBusMaster(mm);
  if (!mm.Has(MM_FLAG_NO_VIP)) StartVipPort(mm);
}

void MmStartHardware(MmInstance& mm) {
  if (!MmIdentifyChip(mm)) return mm.flags.Set(kUnitsThatNeedTheChip);
  if (MmIsRestrictedChip(mm)) mm.flags.Set(MM_FLAG_NO_VIP);
  MmStartUnits(mm);
  DetectCaptureHardware(mm);
}

}  // namespace
}  // namespace mm

void MmGetInstanceSize(MmSizeRecord& sizes) {
  sizes = {.instanceSize = sizeof(MmInstance),
           .descriptorPoolSize = mm::kDescriptorPoolSize + mm::kPoolAlignment,
           .physicalListPoolSize = mm::kPhysicalListPoolSize + mm::kPoolAlignment};
}

VP_STATUS MmInitialize(const MmStartRecord& start, MmInstance* instance, uint32_t switches, void* descriptorPool,
                       void* physicalListPool) {
  if (!instance || !descriptorPool || !physicalListPool) return ERROR_INVALID_PARAMETER;
  std::construct_at(instance);
  instance->extension = start.extension;
  instance->flags = Flags<MmFlag>::FromWord(switches);
  if (start.secondaryAdapter) instance->flags.Set({MM_FLAG_SECONDARY, MM_FLAG_NO_VIDEO_CAPTURE});
  instance->osLevel = start.osLevel;
  instance->registers = start.registers;
  instance->registerLength = start.registerLength;
  instance->biosRom = start.biosRom;
  instance->frameBuffer = {start.frameBuffer, start.frameBufferLength};

  MmSizeRecord sizes;
  MmGetInstanceSize(sizes);
  instance->memory.systemDescriptors = mm::AlignPool(descriptorPool, sizes.descriptorPoolSize);
  instance->memory.systemPhysicalLists = mm::AlignPool(physicalListPool, sizes.physicalListPoolSize);

  mm::MmStartHardware(*instance);
  mm::WriteReadout(*instance, u"ROMMLibIsThisSecondaryAdapter", start.secondaryAdapter);
  return NO_ERROR;
}

void MmGetEntryPoints(MmEntryPoints& entries) {
  entries = {.queryInterface = mm::MmQueryPortInterface,
             .interrupt = mm::MmInterruptHook,
             .getChildDescriptor = mm::MmGetChildDescriptor,
             .notifyEvent = mm::MmNotifyEvent,
             .handleRequest = mm::MmHandleRequest};
}

NTSTATUS MmServiceEntry(MmInstance* instance, uint32_t serviceCode, void* record) {
  using enum MmDeviceOperation;
  if (serviceCode != mm::kDeviceService) return STATUS_NOT_SUPPORTED;
  auto* device = static_cast<MmDeviceRecord*>(record);
  if (!device) return STATUS_INVALID_PARAMETER;
  if (device->type < kIdentify || device->type > kClose) return STATUS_NOT_SUPPORTED;
  const bool isTransfer = device->type >= kRead && device->type <= kStreamStatus;
  return isTransfer ? mm::MmDeviceTransfer(instance, device) : mm::MmDeviceQuery(instance, device);
}

}  // namespace zrv::mini
