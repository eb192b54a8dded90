// Programming one controller with a mode and a set of displays, and giving it up again.
#pragma once

#include <cstdint>

#include "kernel/miniport/vox/instance.h"

namespace zrv::mini {

// With no displays, releases the controller. When the controller or a display refuses, what ran before runs again.
bool VoxSetControllerMode(VoxInstance& vox, VoxModeRecord mode, VoxControllerRecord& controller, uint32_t displays,
                          uint32_t displayOffset, uint32_t pitch);

// Returns the bandwidth of an active controller; the hardware keeps running.
void VoxReleaseController(VoxControllerRecord& controller);
void VoxBlankController(VoxControllerRecord& controller);

void VoxSetDfpSize(VoxInstance& vox, uint32_t width, uint32_t height, uint32_t displayType);

// What a controller was doing, for going back to after a mode set that failed half-way.
class ControllerSnapshot {
 public:
  ControllerSnapshot(const VoxInstance& vox, const VoxControllerRecord& controller);
  void Restore(VoxInstance& vox) const;

 private:
  VoxControllerRecord record_;
  uint32_t drivenDisplays_;
};

}  // namespace zrv::mini
