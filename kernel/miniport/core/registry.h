// The values of a view's own registry key.
#pragma once

#include <cstdint>
#include <optional>

#include "kernel/miniport/core/device_extension.h"

namespace zrv::mini {

// Gives the value's length. A value longer than the buffer fills it, but counts as missing.
std::optional<uint32_t> MpReadDeviceValue(MiniportDeviceExtension& ext, const char16_t* name, void* buffer,
                                          uint32_t capacity);
// A value of any length but four bytes counts as missing.
std::optional<uint32_t> MpReadDeviceDword(MiniportDeviceExtension& ext, const char16_t* name);

bool MpWriteDeviceValue(MiniportDeviceExtension& ext, const char16_t* name, const void* data, uint32_t length);
bool MpWriteDeviceDword(MiniportDeviceExtension& ext, const char16_t* name, uint32_t value);

}  // namespace zrv::mini
