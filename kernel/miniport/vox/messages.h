// What VOX tells user mode through the miniport's message ring.
#pragma once

#include <cstdint>
#include <span>

#include "kernel/miniport/vox/instance.h"

namespace zrv::mini {

enum class VoxMessage : uint32_t {
  kDepthReductionNeeded = 0x10001,
  kPowerStateRefused = 0x11001,
  kBelowNativeSize = 0x11002,
  kControllerConfigChanged = 0x11003,
  kPowerLevelChanged = 0x11004,
  kEventSettingsChanged = 0x11005,
  kReduceColourDepth = 0x12001,
  kRestoreColourDepth = 0x12002,
  kDualViewReassigned = 0x12005,
  kDesktopReassigned = 0x12006,
  kRedrawAtFullPower = 0x12007,
  kRedrawAtLowPower = 0x12008,
  kLogVideoParametersRequest = 0x13001,
  kLogVideoParametersReply = 0x13002,
  kPlaybackNeedsMoreColours = 0x2400C,
};

inline void VoxQueueMessage(VoxInstance& vox, uint32_t view, VoxMessage message) {
  MpQueueUserMessage(*vox.service, view, ToUnderlying(message));
}

// Queues {count, words} when VOXRULE_EnableLog is on.
void VoxLogEvent(VoxInstance& vox, uint32_t view, VoxMessage code, std::span<const uint32_t> words);

}  // namespace zrv::mini
