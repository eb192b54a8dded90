// The frame in which an output library with several kinds of output creates one object after another.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "kernel/miniport/jqh/chip_access.h"
#include "kernel/miniport/jqh/object_slots.h"
#include "kernel/miniport/outputs/display_interface.h"
#include "kernel/miniport/support/adapter_info.h"

namespace zrv::mini {

// The display types that a library has yet to try.
using DisplayTypeList = std::span<const uint32_t>;

// The start of every display object's private data.
struct DisplayObjectData : ChipAccess {
  const char* banner = nullptr;
  uint32_t type = 0;
  DisplayTypeList siblings;
};

// Builds an object of the first of `types` that `fill` accepts. A filler that refuses must leave the table alone.
template <std::derived_from<DisplayObjectData> Data>
bool CreateDisplayObject(DisplayTypeList types, bool (*fill)(Data&, const AdapterInfoRecord&, DisplayObjectInterface&),
                         LibraryServiceContext& service, void* memory, const AdapterInfoRecord& adapter,
                         DisplayObjectInterface& table) {
  static_assert(sizeof(Data) <= kDisplayObjectDataSize);
  if (table.Size != sizeof table) return false;
  for (; !types.empty(); types = types.subspan(1)) {
    Data& object = *std::construct_at(static_cast<Data*>(memory));
    object.registers = adapter.Registers;
    object.service = &service;
    object.type = types.front();
    object.siblings = types.subspan(1);
    if (!fill(object, adapter, table)) continue;
    table.Version = kDisplayInterfaceVersion;
    table.DisplayType = object.type;
    table.DisplayInitializeHardware = JqhDoNothing;
    return true;
  }
  return false;
}

// Whether objects are wanted even for outputs that the BIOS says have no connector.
inline bool AreAllDevicesEnabled(LibraryServiceContext& service) {
  return MpReadRegistryDword(service, "EnableAllDevices").has_value();
}

// The test environment in which nothing answers on the DDC lines.
inline constexpr uint32_t kTestEnvironmentWithoutDdc = 1;

constexpr bool IsLowPowerState(uint32_t state) { return state >= dpms_state::kStandby && state <= dpms_state::kOff; }

}  // namespace zrv::mini
