// What an EDID says of its monitor: name, limits and timings.
#pragma once

#include <cstdint>
#include <span>

#include "kernel/miniport/vox/edid_layout.h"
#include "kernel/miniport/vox/instance.h"

namespace zrv::mini {

// False for a version other than 1.0 to 1.4 and 2.0.
bool VoxParseEdidInfo(const VoxInstance& vox, const EdidBuffer& buffer, EdidInfo& info);
void VoxApplyMonitorQuirks(const VoxInstance& vox, EdidInfo& info);

struct EdidTiming {
  ControllerTiming timing;
  VoxModeRecord mode;  // Without a depth
};

// Returns the number found. A filter picks one size and, unless it is 0, one refresh.
uint32_t VoxGetEdidDetailedTimings(const EdidBuffer& buffer, const EdidInfo* info, const VoxModeRecord* filter,
                                   std::span<EdidTiming> timings);

edid::Descriptors VoxEdidDescriptors(const EdidBuffer& buffer);

// Rounds to whole Hz; 0 for an empty raster.
uint32_t VoxRefreshOfRaster(uint32_t pixelClock, uint32_t hTotal, uint32_t vTotal);

}  // namespace zrv::mini
