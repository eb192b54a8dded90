// Taking a mode, and the user's changes to the picture's position, size and syncs.
#include <algorithm>

#include "kernel/miniport/jqh/timing_tables.h"
#include "kernel/miniport/outputs/crt/component_video.h"
#include "kernel/miniport/outputs/crt/crt_object.h"

namespace zrv::mini {
namespace {

// The ranges are what callers are told. The setters don't check against them but limit to 1000
// either way, and both count in steps that ReadRaster's width scales.
constexpr AdjustmentRange kHPositionRange{0, -25, 25, 1};
constexpr AdjustmentRange kVPositionRange{0, -7, 7, 1};
constexpr AdjustmentRange kHSizeRange{0, -5, 5, 1};
constexpr AdjustmentRange kVSizeRange{0, -10, 10, 1};

// A step grows by one for each this many characters of width.
constexpr int32_t kCharactersPerStep = 64;

// Makes the fields signed, so that a total minus a large change can fall below zero and be
// compared, not wrap round.
template <typename Field>
int32_t Signed(uint32_t word) {
  return static_cast<int32_t>(Field::Get(word));
}

// Reads from the controller in crt.controller, which must therefore be set first. CrtSetMode keeps
// the result as the mode's original raster, and CrtSetSize reads again to see the raster now
// running.
CrtRaster ReadRaster(const CrtObjectData& crt) {
  const CrtcRegisters& crtc = Crtc(crt.controller);
  const uint32_t horizontal = crt.Read(crtc.hTotalDisplay);
  const uint32_t hSync = crt.Read(crtc.hSync);
  const uint32_t vertical = crt.Read(crtc.vTotalDisplay);
  const uint32_t vSync = crt.Read(crtc.vSync);
  return {
      .hTotal = Signed<crtc_horizontal::Total>(horizontal),
      .hDisplay = Signed<crtc_horizontal::Display>(horizontal),
      .hSyncWidth = Signed<crtc_hsync::Width>(hSync),
      .vTotal = Signed<crtc_vertical::Total>(vertical),
      .vDisplay = Signed<crtc_vertical::Display>(vertical),
      .vSyncWidth = Signed<crtc_vsync::Width>(vSync),
      .hSyncNegative = (hSync & kCrtcSyncNegative) != 0,
      .vSyncNegative = (vSync & kCrtcSyncNegative) != 0,
      .compositeSync = crt.AnySet(crtc.control, crtc.compositeSync),
  };
}

bool IsNarrow(const CrtRaster& raster) { return raster.hDisplay <= kCharactersPerStep; }
// The display field holds one less than the width, hence the 1 added: 199 means 200 characters and
// gives a step of 3. Narrow rasters need their own case, as 40 characters would divide to a step
// of 0 and no adjustment would move anything.
int32_t Step(const CrtRaster& raster) { return IsNarrow(raster) ? 1 : (raster.hDisplay + 1) / kCharactersPerStep; }

// Stored settings reach the setters as they stand, so they may be anything.
CrtAdjustment Limited(int32_t horizontal, int32_t vertical) {
  constexpr int32_t kLimit = 1000;
  return {std::clamp(horizontal, -kLimit, kLimit), std::clamp(vertical, -kLimit, kLimit)};
}

// Below two sync heights of blanking the total is raised to three, not to two. With 479 displayed
// and a sync of 2, a total of 482 becomes 485, while 483 stays.
int32_t WithRoomForSync(const CrtRaster& raster, int32_t vTotal) {
  return vTotal < raster.vDisplay + 2 * raster.vSyncWidth ? raster.vDisplay + 3 * raster.vSyncWidth : vTotal;
}

// More lines at the same refresh rate raise the line rate, and a monitor narrows the picture as that rises.
int32_t WidthCorrection(int32_t addedLines, int32_t hTotal, int32_t vTotal) {
  // The quotient is negative, so added lines shorten the line and removed ones lengthen it. With
  // totals of 525 lines and 100 characters it is -42, and 84 more lines take 2 characters off.
  // Both zero tests guard a division, the second for lines so long that the quotient truncates to
  // 0.
  const int32_t linesPerCharacter = hTotal != 0 ? -8 * vTotal / hTotal : 0;
  return linesPerCharacter != 0 ? addedLines / linesPerCharacter : 0;
}

// Zero on an axis asks for the default there, and each axis is judged on its own, so one can
// return to its default while the other stays adjusted.
uint32_t DefaultFlags(CrtAdjustment values, uint32_t horizontalFlag, uint32_t verticalFlag) {
  return (values.horizontal == 0 ? horizontalFlag : 0) | (values.vertical == 0 ? verticalFlag : 0);
}

bool AskController(const CrtObjectData& crt, DisplayTimingAdjust adjust) {
  return crt.adjust != nullptr && crt.adjust(crt.adjustContext, crt.controller, adjust);
}

}  // namespace

bool CrtIsModeSupported(const CrtObjectData& crt, const VoxModeRecord& mode) {
  if (crt.type == VOX_DISPLAY_CV) return CvIsModeSupported(crt, mode);
  // Only the external DAC has a clock limit, the one SetUpExternalDac stored. A mode with no
  // built-in timing has no clock to compare and is accepted.
  const ControllerTimingRow* row = crt.IsOnExternalDac() ? JqhFindBuiltInTiming(mode) : nullptr;
  return row == nullptr || row->timing.pixelClock <= crt.secondDacClockLimit;
}

bool CrtSetMode(CrtObjectData& crt, VoxModeRecord& mode, uint32_t controller, TimingAdjustProc adjust, void* context) {
  // The controller has to be stored before the raster is read, since it selects the registers.
  // That raster becomes the base for later adjustments, so position and size start again from
  // zero.
  crt.controller = controller;
  crt.adjust = adjust;
  crt.adjustContext = context;
  crt.raster = ReadRaster(crt);
  crt.position = {};
  crt.size = {};
  if (crt.type == VOX_DISPLAY_CV) CvTakeMode(crt, mode);
  return true;
}

void CrtGetPositionRange(const CrtObjectData&, AdjustmentRange& horizontal, AdjustmentRange& vertical) {
  horizontal = kHPositionRange;
  vertical = kVPositionRange;
}

void CrtSetPosition(CrtObjectData& crt, int32_t horizontal, int32_t vertical) {
  using namespace timing_adjust_flag;
  const CrtAdjustment wanted = Limited(horizontal, vertical);
  if (wanted == crt.position) return;
  crt.position = wanted;
  // Offsets are measured from the mode's own timing, not from the last position. At a step of 3, a
  // position of -25 is -75, which the 16-bit field carries as 65461.
  AskController(crt, {
                         .hSyncStart = static_cast<uint16_t>(wanted.horizontal * Step(crt.raster)),
                         .vSyncStart = static_cast<uint16_t>(wanted.vertical * Step(crt.raster)),
                         .flags = DefaultFlags(wanted, kDefaultHPosition, kDefaultVPosition),
                     });
}

void CrtGetSizeRange(const CrtObjectData&, AdjustmentRange& horizontal, AdjustmentRange& vertical) {
  horizontal = kHSizeRange;
  vertical = kVSizeRange;
}

// The picture grows as the blanking around it shrinks.
bool CrtSetSize(CrtObjectData& crt, int32_t horizontal, int32_t vertical) {
  using namespace timing_adjust_flag;
  const CrtAdjustment wanted = Limited(horizontal, vertical);
  const CrtRaster& original = crt.raster;
  // New totals are worked out from the original raster, so repeated changes don't add up. The
  // running one supplies the total of an axis that isn't changing and shows whether there is
  // anything to ask for.
  const CrtRaster running = ReadRaster(crt);
  const int32_t shortestLine = original.hDisplay + original.hSyncWidth;

  int32_t hTotal = running.hTotal;
  int32_t vTotal = running.vTotal;
  int32_t correction = 0;
  if (wanted.horizontal != crt.size.horizontal) {
    hTotal = std::max(original.hTotal - wanted.horizontal * Step(original), shortestLine);
  }
  if (wanted.vertical != crt.size.vertical) {
    // Lines move by one more than the horizontal step: a display field of 199 gives 4, so a size
    // of 10 takes 40 lines off the total.
    const int32_t lineStep = IsNarrow(original) ? 1 : Step(original) + 1;
    vTotal = WithRoomForSync(original, original.vTotal - wanted.vertical * lineStep);
    // A return to zero on both axes restores the original timing, which needs no correction.
    if (wanted != CrtAdjustment{})
      correction = WidthCorrection(vTotal - running.vTotal, running.hTotal, running.vTotal);
  }
  // The total was already held to this minimum, but a correction for added lines can take it
  // below. Refusing here leaves both the controller and the stored size as they were.
  if (hTotal + correction < shortestLine) return false;

  const DisplayTimingAdjust adjust{
      .hTotal = static_cast<uint16_t>(hTotal + correction),
      .vTotal = static_cast<uint16_t>(WithRoomForSync(original, vTotal)),
      .flags = DefaultFlags(wanted, kDefaultHSize, kDefaultVSize),
  };
  // The correction needs no test of its own, since it is nonzero only when the line total changes.
  const bool changed = hTotal != running.hTotal || vTotal != running.vTotal;
  if (changed && !AskController(crt, adjust)) return false;
  // Stored only once the controller has accepted, so that a refused size is still seen as a change
  // at the next call.
  crt.size = wanted;
  return true;
}

void CrtSetCompositeSync(const CrtObjectData& crt, int32_t on) {
  const CrtcRegisters& crtc = Crtc(crt.controller);
  crt.AssignBits(crtc.control, crtc.compositeSync, on != 0);
}

void CrtSetHSync(const CrtObjectData& crt, int32_t negative) {
  const CrtcRegisters& crtc = Crtc(crt.controller);
  crt.AssignBits(crtc.hSync, kCrtcSyncNegative, negative != 0);
  if (negative == 0 && crt.Needs(access_workaround::kIntegrated)) return;
  // The half-clock bit is worked out afresh from the raster now in the registers, with the width
  // as a count, one more than the field. Integrated chips skip this for positive sync.
  JqhSetHalfClockBit(crt, crt.controller, crt.ReadField<crtc_horizontal::Display>(crtc.hTotalDisplay) + 1,
                     crt.ReadField<crtc_hsync::StartCharacter>(crtc.hSync));
}

void CrtSetVSync(const CrtObjectData& crt, int32_t negative) {
  crt.AssignBits(Crtc(crt.controller).vSync, kCrtcSyncNegative, negative != 0);
}

}  // namespace zrv::mini
