#include "kernel/miniport/mm/instance.h"

#include <algorithm>
#include <cstddef>

#include "common/boards.h"
#include "kernel/miniport/support/poll.h"

namespace zrv::mini::mm {
namespace {

constexpr uint16_t kRestrictedChips[] = {device_id::kVireo7100, device_id::kVireo7200, device_id::kVireo7300,
                                         device_id::kVireo7400};

constexpr uint32_t kTicksPerMillisecond = 10'000;
constexpr uint32_t kMicrosecondsPerMillisecond = 1000;
constexpr uint32_t kStallStep = 50;

}  // namespace

bool MmIsInstanceValid(const MmInstance* instance) {
  return instance && MpGetMmInstance(instance->extension) == instance;
}

MmInstance* InstanceOfDevice(void* deviceObject) {
  MmInstance* instance = MpGetMmInstanceOfDevice(deviceObject);
  return MmIsInstanceValid(instance) ? instance : nullptr;
}

bool MmIsRestrictedChip(const MmInstance& mm) { return std::ranges::count(kRestrictedChips, mm.deviceId) != 0; }

std::optional<uint16_t> MmReadPciConfig(const MmInstance& mm, uint32_t offset) {
  uint16_t word = 0;
  if (VideoPortGetBusData(mm.extension, PCIConfiguration, 0, &word, offset, sizeof word) != sizeof word) {
    return std::nullopt;
  }
  return word;
}

bool DecodesMemory(const MmInstance& mm) {
  return (MmReadPciConfig(mm, offsetof(PCI_COMMON_HEADER, Command)).value_or(0) & PCI_ENABLE_MEMORY_SPACE) != 0;
}

uint64_t MmGetTimeMs() {
  LARGE_INTEGER time;
  KeQuerySystemTime(&time);
  return time.QuadPart / kTicksPerMillisecond;
}

void MmDelay(uint32_t microseconds) {
  if (const uint32_t milliseconds = microseconds / kMicrosecondsPerMillisecond) {
    for (const uint64_t start = MmGetTimeMs(); MmGetTimeMs() - start < milliseconds;) Stall(kStallStep);
  }
  const uint32_t rest = microseconds % kMicrosecondsPerMillisecond;
  Stall(rest < kStallStep ? rest : (rest / kStallStep + 1) * kStallStep);
}

std::optional<uint32_t> MmFrameBufferOffset(const MmInstance& mm, uintptr_t value) {
  const uintptr_t aboveBase = value - reinterpret_cast<uintptr_t>(mm.frameBuffer.data());
  if (aboveBase < mm.localMemorySize) return aboveBase;
  if (value < mm.localMemorySize) return value;
  return std::nullopt;
}

std::optional<uint32_t> MmFrameBufferPhysical(const MmInstance& mm, uintptr_t value) {
  const std::optional<uint32_t> offset = MmFrameBufferOffset(mm, value);
  return offset ? std::optional(mm.frameBufferPhysical + *offset) : std::nullopt;
}

uint8_t* SystemAddressOf(const MDL& list) {
  const bool mapped = (list.MdlFlags & (MDL_MAPPED_TO_SYSTEM_VA | MDL_SOURCE_IS_NONPAGED_POOL)) != 0;
  return mapped ? static_cast<uint8_t*>(list.MappedSystemVa) : nullptr;
}

}  // namespace zrv::mini::mm
