// A display's picture adjustments. Each kind is one VOX_ADJ_ bit, whose position indexes the ranges and the values.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "kernel/miniport/vox/instance.h"
#include "kernel/miniport/vox/registry.h"

namespace zrv::mini {

inline constexpr uint32_t kUnusedAdjustmentKind = 0x20000;
inline constexpr uint32_t kAllAdjustmentKinds = ((1u << kAdjustmentPositions) - 1) & ~kUnusedAdjustmentKind;
inline constexpr uint32_t kPositionKinds = VOX_ADJ_H_POSITION | VOX_ADJ_V_POSITION;
inline constexpr uint32_t kSizeKinds = VOX_ADJ_H_SIZE | VOX_ADJ_V_SIZE;

// The kinds that are stored for each mode apart.
inline constexpr uint32_t kModeAdjustmentKinds = kPositionKinds | kSizeKinds | VOX_ADJ_H_SYNC | VOX_ADJ_V_SYNC;
using ModeAdjustValues = std::array<int32_t, std::popcount(kModeAdjustmentKinds)>;

constexpr uint32_t AdjustmentPosition(uint32_t kind) { return std::countr_zero(kind); }

// As the TV-standard setter answers.
enum class AdjustResult : uint32_t { kDone = 1, kNeedsModeSet = 3 };

ValueName VoxDisplayValueName(const VoxDisplayRecord& display);

// Also resets the values of those kinds to their defaults.
void VoxReadAdjustmentRanges(VoxDisplayRecord& display, uint32_t kinds);

bool VoxValidateAdjustments(const VoxDisplayRecord& display, const DisplayAdjustValues& values);

// Brings the values into range and sends those that changed. A display without a controller keeps them for later.
AdjustResult VoxApplyAdjustments(VoxInstance& vox, VoxDisplayRecord& display, DisplayAdjustValues values);

// After a mode set: fetches what is stored for the display and for the mode, and sends everything.
void VoxRestoreAdjustments(VoxInstance& vox, VoxDisplayRecord& display, const VoxModeRecord& mode);

uint32_t VoxGetAdjustableKinds(const VoxDisplayRecord& display);
bool VoxIsPositionAdjustable(const VoxInstance& vox, const VoxDisplayRecord& display);
bool VoxIsSizeAdjustable(const VoxInstance& vox, const VoxDisplayRecord& display);

enum class CopyOperation : uint32_t { kIn = 1, kOut = 2, kReset = 3 };

// Moves the values of `kinds`, the lowest first, for as many as there is room.
void VoxCopyAdjustmentValues(VoxDisplayRecord& display, uint32_t kinds, ModeAdjustValues& values,
                             CopyOperation operation);

// ---- The options of component video ----

struct DisplayOptionRequest {
  enum class Operation : uint32_t { kSetFormats = 1, kResetFormats = 2, kCentreTiming = 3, kNormalTiming = 4 };
  static constexpr uint32_t kCheckFormats = 0x1;  // Of flags

  Operation operation;
  uint32_t flags;
  uint32_t value;
};

bool VoxCheckDisplayOptionRequest(const VoxDisplayRecord& display, const DisplayOptionRequest& request);
bool VoxCvDongleHasFormats(const VoxDisplayRecord& display, uint32_t supported, uint32_t requested);

}  // namespace zrv::mini
