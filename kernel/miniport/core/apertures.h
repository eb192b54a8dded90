// Claims and maps the adapter's address ranges, and finds its video BIOS.
#pragma once

#include <cstdint>

#include "kernel/miniport/core/device_extension.h"

namespace zrv::mini {

// The legacy ranges, which belong to the adapter that was the VGA adapter at boot.
namespace vga {
inline constexpr uint64_t kWindowAddress = 0xA0000;
inline constexpr uint32_t kWindowLength = 0x20000;
inline constexpr uint64_t kMonoPortsAddress = 0x3B0;
inline constexpr uint32_t kMonoPortsLength = 12;
inline constexpr uint64_t kPortsAddress = 0x3C0;
inline constexpr uint32_t kPortsLength = 32;
inline constexpr uint64_t kRomAddress = 0xC0000;
}  // namespace vga

enum class RangeUse : uint32_t { kIoSpace = 0x1, kShared = 0x2, kPassive = 0x4 };

VIDEO_ACCESS_RANGE MpDescribeRange(uint64_t start, uint32_t length, Flags<RangeUse> use = {});
uint8_t* MpMapRange(MiniportDeviceExtension& ext, uint64_t start, uint32_t length,
                    ULONG space = VIDEO_MEMORY_SPACE_MEMORY);
// Write-combined, unless that is switched off.
ULONG MpFrameBufferSpace(const MiniportDeviceExtension& ext);

// The boot adapter may go on without a video BIOS; any other needs its image.
void MpFindLegacyBiosRom(MiniportDeviceExtension& ext);
[[nodiscard]] bool MpFindBiosRomImage(MiniportDeviceExtension& ext);

VP_STATUS MpMapVgaAdapterRanges(MiniportDeviceExtension& ext);
VP_STATUS MpMapAdapterRanges(MiniportDeviceExtension& ext);

// Unmaps whatever is mapped and gives up every claim.
void MpReleaseApertures(MiniportDeviceExtension& ext);

}  // namespace zrv::mini
