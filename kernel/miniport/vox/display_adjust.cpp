/*
 * Keeps a display's adjustment values in its record and hands them to the setters of its display
 * object. Reading the ranges comes first, because it also puts the defaults into the record and
 * the later limiting relies on it. Applying limits the new values, compares them with the record
 * and sends the kinds that differ, or every adjustable kind when a reapply is pending. Restoring
 * after a mode set loads the stored values, asks for such a reapply and takes the same path.
 * Changes are merely flagged for storing here.
 */
#include "kernel/miniport/vox/display_adjust.h"

#include <algorithm>
#include <utility>

#include "kernel/miniport/vox/adjustment_range.h"
#include "kernel/miniport/vox/ddc.h"

namespace zrv::mini {
namespace {

using enum DisplayFlag;
using Table = DisplayObjectInterface;

// For these the range's maximum is a mask, of which the value is one bit.
constexpr uint32_t kMaskKinds = VOX_ADJ_TV_STANDARD | VOX_ADJ_SIGNAL_FORMAT;

// All that a TV takes while it is set up for video playback.
constexpr uint32_t kPlaybackKinds = kMaskKinds | VOX_ADJ_KIND_10000;

// A mode capability: an expanded picture can be moved on a CRT without disturbing the panel beside it.
constexpr uint32_t kMovesExpandedPicture = 0x200;

// The dongle that takes commands has fewer format bits than the one with switches.
constexpr uint32_t kCommandDongleAddress = 0x42;
constexpr uint32_t kCommandDongleFormats = 0x1F;
constexpr uint32_t kSwitchDongleFormats = 0x7F;

// Position and size go in pairs and the TV standard's setter has an answer, so those have operations of their own.
struct KindOperations {
  uint32_t kind;
  // Null for position and size, which VoxReadAdjustmentRanges takes as the sign to fetch two
  // ranges with one call.
  AdjustmentRangeProc Table::*range;
  // Null for position, size and the TV standard, so SendValues has to branch off for those before
  // it calls through this pointer.
  AdjustmentSetProc Table::*set;
};

// The rows are sent in this order. A pair has a row under its horizontal kind alone, and the
// vertical half is reached as the next position, so the two bits must stay adjacent.
constexpr KindOperations kOperations[] = {
    {VOX_ADJ_BRIGHTNESS, &Table::DisplayGetBrightnessRange, &Table::DisplaySetBrightness},
    {VOX_ADJ_KIND_0002, &Table::DisplayGetKind0002Range, &Table::DisplaySetKind0002},
    {VOX_ADJ_SATURATION, &Table::DisplayGetSaturationRange, &Table::DisplaySetSaturation},
    {VOX_ADJ_CONTRAST, &Table::DisplayGetContrastRange, &Table::DisplaySetContrast},
    {VOX_ADJ_H_POSITION},
    {VOX_ADJ_H_SIZE},
    {VOX_ADJ_KIND_0100, &Table::DisplayGetKind0100Range, &Table::DisplaySetKind0100},
    {VOX_ADJ_KIND_0200, &Table::DisplayGetKind0200Range, &Table::DisplaySetKind0200},
    {VOX_ADJ_KIND_0400, &Table::DisplayGetKind0400Range, &Table::DisplaySetKind0400},
    {VOX_ADJ_KIND_0800, &Table::DisplayGetKind0800Range, &Table::DisplaySetKind0800},
    {VOX_ADJ_KIND_1000, &Table::DisplayGetKind1000Range, &Table::DisplaySetKind1000},
    {VOX_ADJ_KIND_2000, &Table::DisplayGetKind2000Range, &Table::DisplaySetKind2000},
    {VOX_ADJ_TV_STANDARD, &Table::DisplayGetTvStandardRange},
    {VOX_ADJ_SIGNAL_FORMAT, &Table::DisplayGetSignalFormatRange, &Table::DisplaySetSignalFormat},
    {VOX_ADJ_KIND_10000, &Table::DisplayGetKind10000Range, &Table::DisplaySetKind10000},
    {VOX_ADJ_H_SYNC, &Table::DisplayGetHSyncRange, &Table::DisplaySetHSync},
    {VOX_ADJ_V_SYNC, &Table::DisplayGetVSyncRange, &Table::DisplaySetVSync},
    {VOX_ADJ_C_SYNC, &Table::DisplayGetCSyncRange, &Table::DisplaySetCSync},
    {VOX_ADJ_FRAME_MODULATION, &Table::DisplayGetFrameModulationRange, &Table::DisplaySetFrameModulation},
};

// Calls `visit(position)` for each kind of the set, the lowest first.
template <typename Visit>
void ForEachKind(uint32_t kinds, Visit visit) {
  // The mask drops the unused kind and bits beyond the arrays, which keeps every position a valid
  // index. Clearing the lowest bit moves on to the next kind: 0b1010 gives position 1, then 3.
  for (kinds &= kAllAdjustmentKinds; kinds != 0; kinds &= kinds - 1) visit(AdjustmentPosition(kinds));
}

// Touches the record alone, and needs ranges that have been read.
void ResetToDefaults(VoxDisplayRecord& display, uint32_t kinds) {
  ForEachKind(kinds, [&](uint32_t at) { display.AdjustmentValues[at] = display.AdjustmentRanges[at].defaultValue; });
}

// A kind that the display lacks must be 0. A mask kind may have one bit at most, and it must lie
// in the maximum unless the display is a VOX_DISPLAY_CV. With a maximum of 0x7, 0x2 passes, 0x3
// fails for its two bits, and 0x8 and 0 pass for a CV alone.
bool IsValid(const VoxDisplayRecord& display, uint32_t position, int32_t value) {
  const uint32_t kind = 1u << position;
  const AdjustmentRange& range = display.AdjustmentRanges[position];
  if (!(display.object->AdjustCaps & kAllAdjustmentKinds & kind)) return value == 0;
  if (!(kind & kMaskKinds)) return VoxValueInRange(range, value);
  return std::popcount(static_cast<uint32_t>(value)) <= 1 && ((value & range.maximum) || display.IsA(VOX_DISPLAY_CV));
}

// Returns the kinds that changed.
uint32_t StoreValues(VoxDisplayRecord& display, const DisplayAdjustValues& values) {
  uint32_t changed = 0;
  ForEachKind(kAllAdjustmentKinds, [&](uint32_t at) {
    const AdjustmentRange& range = display.AdjustmentRanges[at];
    int32_t value = values[at];
    // Mask kinds are stored as given, since their maximum is no upper limit to compare with. For
    // the others a step of 0 means that there is no range to limit to, and the value becomes 0.
    if (!(kMaskKinds >> at & 1)) value = range.step != 0 ? VoxLimitToRange(range, value) : 0;
    // The exchange stores the new value and yields the old one, so only a value that differs after
    // limiting counts as changed.
    if (std::exchange(display.AdjustmentValues[at], value) != value) changed |= 1u << at;
  });
  return changed;
}

AdjustResult SendValues(const VoxInstance& vox, VoxDisplayRecord& display, uint32_t kinds,
                        const DisplayAdjustValues& previous) {
  const Table& object = *display.object;
  DisplayAdjustValues& values = display.AdjustmentValues;
  AdjustResult result = AdjustResult::kDone;
  for (const KindOperations& operations : kOperations) {
    const uint32_t at = AdjustmentPosition(operations.kind);
    if (operations.kind & kPositionKinds) {
      // Tests both halves, not just the row's own bit: a change of the vertical position alone
      // still has to send the pair.
      if ((kinds & kPositionKinds) && VoxIsPositionAdjustable(vox, display)) {
        object.DisplaySetPosition(display.data, values[at], values[at + 1]);
      }
    } else if (operations.kind & kSizeKinds) {
      if ((kinds & kSizeKinds) && VoxIsSizeAdjustable(vox, display) &&
          !object.DisplaySetSize(display.data, values[at], values[at + 1])) {
        // The display refused the size, so the record goes back to the pair from before and keeps
        // matching what is shown.
        std::copy_n(&previous[at], 2, &values[at]);
      }
    } else if (operations.kind & kinds & VOX_ADJ_TV_STANDARD) {
      // This setter alone decides the result; without a TV standard to send it stays kDone.
      result = AdjustResult{object.DisplaySetTvStandard(display.data, values[at])};
    } else if (operations.kind & kinds) {
      (object.*operations.set)(display.data, values[at]);
    }
  }
  return result;
}

// Once: from then on the record is the newer of the two.
void VoxReadDisplayAdjustValues(VoxInstance& vox, VoxDisplayRecord& display) {
  if (display.flags.Has(kAdjustmentsRead)) return;
  // Set before the read, so a missing record is not looked for again at the next mode set.
  display.flags.Set(kAdjustmentsRead);
  if (const auto stored = VoxReadRecord<DisplayAdjustValues>(*vox.service, VoxDisplayValueName(display).Text())) {
    display.AdjustmentValues = *stored;
  } else if (!display.flags.Has(kStoreAdjustments)) {
    // With nothing stored, values that still wait to be stored win over the defaults.
    ResetToDefaults(display, kAllAdjustmentKinds);
  }
  // Comes after both branches, so that a stored TV standard gives way to the default too.
  if (vox.rules[VOXRULE_GETDEFAULTTVFORMATATBOOT]) ResetToDefaults(display, VOX_ADJ_TV_STANDARD);
}

// The defaults belong to the mode too: a sync's is the polarity that the controller has just been given.
void VoxReadModeAdjustValues(VoxInstance& vox, VoxDisplayRecord& display, const VoxModeRecord& mode) {
  // Must precede the stored values, as it resets these kinds. A mode with nothing stored thus gets
  // its defaults and not the values of the mode before it.
  VoxReadAdjustmentRanges(display, kModeAdjustmentKinds);
  const ValueName name = VoxFormatModeValueName(display.object->Name, mode);
  if (auto stored = VoxReadRecord<ModeAdjustValues>(*vox.service, name.Text())) {
    VoxCopyAdjustmentValues(display, kModeAdjustmentKinds, *stored, CopyOperation::kIn);
  }
}

// The mask decides which request bits count: 0x20 is a format for a switch dongle, but leaves
// nothing at the command dongle's address.
uint32_t DongleFormatMask(const VoxDisplayRecord& display) {
  return display.dongle.CvDongleAddress == kCommandDongleAddress ? kCommandDongleFormats : kSwitchDongleFormats;
}

}  // namespace

ValueName VoxDisplayValueName(const VoxDisplayRecord& display) { return ValueName("VOX", display.object->Name); }

void VoxReadAdjustmentRanges(VoxDisplayRecord& display, uint32_t kinds) {
  const Table& object = *display.object;
  kinds &= object.AdjustCaps;
  for (const KindOperations& operations : kOperations) {
    if (!(operations.kind & kinds)) continue;
    // A pointer into the array, because a pair also fills the element after this one.
    AdjustmentRange* range = &display.AdjustmentRanges[AdjustmentPosition(operations.kind)];
    if (operations.range) {
      (object.*operations.range)(display.data, *range);
    } else {
      const auto getPair =
          operations.kind & kPositionKinds ? object.DisplayGetPositionRange : object.DisplayGetSizeRange;
      getPair(display.data, range[0], range[1]);
    }
  }
  // The defaults come from the ranges, so this has to wait until they are all read. Kinds that the
  // display lacks were masked out above and keep their values.
  ResetToDefaults(display, kinds);
}

bool VoxValidateAdjustments(const VoxDisplayRecord& display, const DisplayAdjustValues& values) {
  // Goes over the unused position as well, where IsValid accepts nothing but 0.
  for (uint32_t position = 0; position < kAdjustmentPositions; ++position) {
    if (!IsValid(display, position, values[position])) return false;
  }
  return true;
}

// The values come as a copy, since VoxRestoreAdjustments passes the record's own array, which
// StoreValues overwrites.
AdjustResult VoxApplyAdjustments(VoxInstance& vox, VoxDisplayRecord& display, DisplayAdjustValues values) {
  const DisplayAdjustValues previous = display.AdjustmentValues;
  const uint32_t changed = StoreValues(display, values);
  if (changed != 0) display.flags.Set(kStoreAdjustments);
  // Leaves a pending reapply flag set, so the kinds are still sent once the display has a
  // controller.
  if (display.controller == kNoController) return AdjustResult::kDone;

  // The adjustable kinds are worked out from the values just stored. A batch that ends a TV's
  // playback is therefore no longer held to the playback kinds.
  const uint32_t kinds = VoxGetAdjustableKinds(display) & (display.flags.Has(kReapplyAdjustments) ? ~0u : changed);
  if (kinds != 0) display.flags.Set(kStoreAdjustments);
  // Depends on real changes, so a mere reapply does not mark the mode's values for storing.
  if (changed & kModeAdjustmentKinds) display.flags.Set(kStoreModeAdjustments);
  display.flags.Clear(kReapplyAdjustments);

  // A TV applies a new mode at the end of the batch, so even an empty batch is sent.
  if (display.HasFeature(VOX_DISPLAY_FEATURE_BEGIN_ADJUSTMENT)) display.object->DisplayBeginAdjustment(display.data);
  const AdjustResult result = SendValues(vox, display, kinds, previous);
  if (display.HasFeature(VOX_DISPLAY_FEATURE_END_ADJUSTMENT)) display.object->DisplayEndAdjustment(display.data);
  return result;
}

void VoxRestoreAdjustments(VoxInstance& vox, VoxDisplayRecord& display, const VoxModeRecord& mode) {
  VoxReadDisplayAdjustValues(vox, display);
  // The display's stored values cover all kinds, the mode's among them. The mode's own must come
  // second, or they would be overwritten.
  if (display.flags.Has(kReadModeAdjustments)) VoxReadModeAdjustValues(vox, display, mode);
  display.flags.Clear(kReadModeAdjustments);
  // The record is about to be compared with itself, which would find next to nothing changed, yet
  // the new mode needs everything sent.
  display.flags.Set(kReapplyAdjustments);
  VoxApplyAdjustments(vox, display, display.AdjustmentValues);
}

uint32_t VoxGetAdjustableKinds(const VoxDisplayRecord& display) {
  const bool playback =
      display.IsA(VOX_DISPLAY_TV) && display.AdjustmentValues[AdjustmentPosition(VOX_ADJ_KIND_10000)] != 0;
  return display.object->AdjustCaps & (playback ? kPlaybackKinds : kAllAdjustmentKinds);
}

bool VoxIsPositionAdjustable(const VoxInstance& vox, const VoxDisplayRecord& display) {
  if (display.controller >= vox.controllerCount) return false;
  const VoxControllerRecord& controller = vox.controllers[display.controller];
  const uint32_t types = controller.DisplayTypes();
  // A panel and an analog display on one controller rule out moving the picture, unless the
  // controller has the capability and is expanding at the moment; either one alone is not enough.
  if ((types & kDigitalDisplays) && (types & kAnalogDisplays) &&
      !(controller.HasModeCap(kMovesExpandedPicture) && controller.flags.Has(ControllerFlag::kExpansion))) {
    return false;
  }
  return !(vox.rules[VOXRULE_DISABLECRTPOSADJUSTIFTVACTIVE] && display.IsA(kAnalogDisplays) &&
           (types & VOX_DISPLAY_TV));
}

bool VoxIsSizeAdjustable(const VoxInstance& vox, const VoxDisplayRecord& display) {
  if (display.controller >= vox.controllerCount) return false;
  const uint32_t types = vox.controllers[display.controller].DisplayTypes();
  // Stricter than for the position: one digital display on the controller is enough to refuse,
  // expanded or not.
  return !(types & kDigitalDisplays) && !((types & VOX_DISPLAY_TV) && display.IsA(kAnalogDisplays));
}

void VoxCopyAdjustmentValues(VoxDisplayRecord& display, uint32_t kinds, ModeAdjustValues& values,
                             CopyOperation operation) {
  auto next = values.begin();
  ForEachKind(kinds, [&](uint32_t at) {
    // Leaves the visitor only, so the remaining kinds are still visited but change nothing. The
    // slots are packed: the first belongs to the lowest kind of the set, whatever its position, so
    // copying in and out must use the same kinds.
    if (next == values.end()) return;
    int32_t& current = display.AdjustmentValues[at];
    switch (operation) {
      case CopyOperation::kIn: current = *next; break;
      case CopyOperation::kOut: *next = current; break;
      // Ignores the slot's content, though the slot still counts towards the room.
      case CopyOperation::kReset: current = display.AdjustmentRanges[at].defaultValue; break;
    }
    ++next;
  });
}

bool VoxCheckDisplayOptionRequest(const VoxDisplayRecord& display, const DisplayOptionRequest& request) {
  using enum DisplayOptionRequest::Operation;
  if (request.operation == kCentreTiming || request.operation == kNormalTiming) return true;
  if ((request.operation != kSetFormats && request.operation != kResetFormats) ||
      !display.HasFeature(VOX_DISPLAY_FEATURE_PROPERTY)) {
    return false;
  }
  if (!(request.flags & DisplayOptionRequest::kCheckFormats)) return true;
  // Starts at 0, so that no format counts as supported unless the dongle reports it.
  uint32_t supported = 0;
  VoxAccessDongle(display, DongleProperty::kGetFormatMask, supported);
  // The second test catches a request without any known format. At the command dongle, 0x60 is
  // masked to 0, which the first test accepts because no bit is missing.
  return VoxCvDongleHasFormats(display, supported, request.value) && (request.value & DongleFormatMask(display));
}

bool VoxCvDongleHasFormats(const VoxDisplayRecord& display, uint32_t supported, uint32_t requested) {
  // Bits outside the dongle's mask are ignored: with mask 0x1F, a request for 0x23 needs just 0x03
  // of the supported formats.
  return !display.IsA(VOX_DISPLAY_CV) || HasAllBits(supported, requested & DongleFormatMask(display));
}

}  // namespace zrv::mini
