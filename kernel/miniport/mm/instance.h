// The MM library's state for one adapter, a member for each unit, and the routines that all units share.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "kernel/miniport/mm/board_tables.h"
#include "kernel/miniport/mm/bus_master.h"
#include "kernel/miniport/mm/capture.h"
#include "kernel/miniport/mm/events.h"
#include "kernel/miniport/mm/gpio.h"
#include "kernel/miniport/mm/i2c.h"
#include "kernel/miniport/mm/interrupts.h"
#include "kernel/miniport/mm/memory.h"
#include "kernel/miniport/mm/mm.h"
#include "kernel/miniport/mm/options.h"
#include "kernel/miniport/mm/requests.h"
#include "kernel/miniport/mm/trace.h"
#include "kernel/miniport/mm/vip.h"

namespace zrv::mini {

enum MmFlag : uint32_t {
  MM_FLAG_SECONDARY = 0x1,
  MM_FLAG_NO_INTERRUPTS = 0x2,
  MM_FLAG_NO_I2C = 0x4,
  MM_FLAG_NO_VIP = 0x20,
  MM_FLAG_FEW_DMA_CHANNELS = 0x40,
  MM_FLAG_NO_BUS_MASTER = 0x80,
  MM_FLAG_NO_GPIO = 0x100,
  MM_FLAG_NO_PRIVATE = 0x200,
  MM_FLAG_NO_CAPTURE = 0x400,
  MM_FLAG_NO_VIDEO_CAPTURE = 0x800,
  MM_FLAG_DISABLED = 0x80000000,
};

struct MmInstance {
  // MM_FLAG_DISABLED stands for every other flag.
  bool Has(MmFlag flag) const { return flags.Any({flag, MM_FLAG_DISABLED}); }

  MiniportDeviceExtension* extension = nullptr;
  Flags<MmFlag> flags;
  OsLevel osLevel{};
  uint16_t deviceId = 0;  // 0 until the chip is identified.
  RegisterAperture registers;
  uint32_t registerLength = 0;
  BiosReader biosRom;
  std::span<uint8_t> frameBuffer;  // The mapped part of local memory.
  uint32_t frameBufferPhysical = 0;
  uint32_t localMemorySize = 0;
  std::optional<uint32_t> firstChildIndex;

  mm::Options options;
  mm::Memory memory;
  mm::Board board;
  mm::I2cBus i2c;
  mm::GpioPins gpio;
  mm::InterruptDispatch interrupts;
  mm::BusMaster busMaster;
  mm::VipPort vip;
  mm::Capture capture;
  mm::SavedState saved;
  mm::Trace trace;
  mm::LoopTransfer loop;
};

namespace mm {

bool MmIsInstanceValid(const MmInstance* instance);
// The started instance that a capture driver's device object leads to, or null.
MmInstance* InstanceOfDevice(void* deviceObject);
// For the contexts of interfaces and callbacks.
inline MmInstance& InstanceAt(void* context) { return *static_cast<MmInstance*>(context); }

// Chips without a VIP host port.
bool MmIsRestrictedChip(const MmInstance& mm);

std::optional<uint16_t> MmReadPciConfig(const MmInstance& mm, uint32_t offset);
bool DecodesMemory(const MmInstance& mm);

uint64_t MmGetTimeMs();
void MmDelay(uint32_t microseconds);

// Both take an address in the frame buffer's mapping or an offset into local memory.
std::optional<uint32_t> MmFrameBufferOffset(const MmInstance& mm, uintptr_t value);
std::optional<uint32_t> MmFrameBufferPhysical(const MmInstance& mm, uintptr_t value);

// Null unless the list is mapped into system space.
uint8_t* SystemAddressOf(const MDL& list);

}  // namespace mm
}  // namespace zrv::mini
