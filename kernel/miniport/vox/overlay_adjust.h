// The overlay's colour adjustments. Most have a value for every set of display types that a controller can drive, so
// that a video looks right whichever displays show it.
#pragma once

#include <array>
#include <cstdint>

#include "common/vox_escapes.h"
#include "kernel/miniport/vox/instance.h"
#include "kernel/miniport/vox/registry.h"

namespace zrv::mini {

void VoxInitOverlayAdjustments(VoxInstance& vox);

// With a display, the name of the default for its type; without, that of the stored values.
ValueName VoxBuildOverlayKeyName(const VoxDisplayRecord* display, const char* kindName);

// The bit position of the type whose defaults serve the set.
uint32_t VoxDominantDisplayType(uint32_t types);

// Null unless the controller object offers the kind.
OverlayAdjustment* VoxFindOverlayAdjustment(VoxInstance& vox, OverlayAdjustKind kind);
bool VoxIsOverlayValueValid(const OverlayAdjustment& adjustment, int32_t value);

// An RGB overlay stays at the defaults, and nothing is stored for it.
void VoxApplyOverlayAdjustment(const VoxControllerRecord& controller, OverlayAdjustment& adjustment, int32_t value);

// Sends the stored values for the controller's displays, if it has the overlay.
void VoxApplyOverlayAdjustments(VoxInstance& vox, const VoxControllerRecord& controller);

// Forgets the values that last only as long as one overlay.
void VoxResetOverlayAdjustments(VoxInstance& vox);

// ---- For the escapes ----

VoxStatus VoxSetOverlayAdjustment(VoxInstance& vox, const VoxControllerRecord& controller, OverlayAdjustKind kind,
                                  int32_t value);
VoxStatus VoxGetOverlayAdjustment(VoxInstance& vox, const VoxControllerRecord& controller, OverlayAdjustKind kind,
                                  int32_t& value);
VoxStatus VoxGetOverlayAdjustmentRange(VoxInstance& vox, const VoxControllerRecord& controller, OverlayAdjustKind kind,
                                       AdjustmentRange& range);

struct OverlayAdjustmentInfo {
  enum class State : uint32_t { kNoOverlay = 0, kAdjustable = 1, kRgb = 2 };

  uint32_t size;
  State state;
  uint32_t controller;
  uint32_t kinds;  // Bit n for the kind numbered n
  std::array<uint32_t, 8> reserved;
};
static_assert(sizeof(OverlayAdjustmentInfo) == 48);

OverlayAdjustmentInfo VoxGetOverlayAdjustmentInfo(const VoxInstance& vox, uint32_t view);

// Hands out the next value that waits to be stored; kNotFound when there is none.
VoxStatus VoxNextOverlaySetting(VoxInstance& vox, VoxRegistrySetting& setting);

}  // namespace zrv::mini
