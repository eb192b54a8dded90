/*
 * Keeps the mode table sorted from the largest mode down, so that a lookup is a binary search, and
 * reports its rows as VIDEO_MODE_INFORMATION. Modes from panels, monitors and the registry come
 * through VoxAddControllerModes, which offers them to the controllers at one depth or at all;
 * VoxAddMode filters a mode, finds or inserts its row and enters the controller there. An
 * insertion shifts the rows below it, so a row pointer must not be kept across one. The table can
 * also be lent to another chip or borrowed from it.
 */
#include "kernel/miniport/vox/mode_table.h"

#include <algorithm>
#include <tuple>

#include "kernel/miniport/vox/bandwidth.h"
#include "kernel/miniport/vox/mode_list.h"
#include "kernel/miniport/vox/timing_lookup.h"

namespace zrv::mini {
namespace {

constexpr uint32_t kScreenWidthMillimetres = 320;
constexpr uint32_t kScreenHeightMillimetres = 240;
constexpr uint32_t kReportedFlags = mode_flag::kLargeDesktop | mode_flag::kVirtualDesktop | mode_flag::kDoubleScan;

struct ColourLayout {
  uint32_t bitsPerPixel;
  uint32_t redBits, greenBits, blueBits;
  uint32_t redMask, greenMask, blueMask;
};

// At 8 bits a pixel is an index into the palette, so the masks are zero. In the others a mask has
// as many bits as its colour: 0x07E0 is the six green bits of the 16-bit layout.
constexpr ColourLayout kColourLayouts[] = {
    {8, 6, 6, 6, 0, 0, 0},
    {15, 5, 5, 5, 0x7C00, 0x03E0, 0x001F},
    {16, 5, 6, 5, 0xF800, 0x07E0, 0x001F},
    {24, 8, 8, 8, 0xFF0000, 0x00FF00, 0x0000FF},
    {32, 8, 8, 8, 0xFF0000, 0x00FF00, 0x0000FF},
};

// Width decides first, so 1280x720 sorts above 1024x768. Flags are not compared.
bool SortsAbove(const VoxModeRecord& a, const VoxModeRecord& b) {
  return std::tie(a.width, a.height, a.bitsPerPixel, a.refresh) >
         std::tie(b.width, b.height, b.bitsPerPixel, b.refresh);
}

// Whether the mode may stand in for a larger one that a display cannot show.
bool HasCommonAspect(const VoxModeRecord& mode) {
  constexpr VoxModeRecord k1600x1200 = {.width = 1600, .height = 1200};
  constexpr VoxModeRecord k1280x1024 = {.width = 1280, .height = 1024};
  // The division drops a remainder: 1024 / 4 * 3 = 768 passes, while 1366 gives 1023 and not 768.
  // 1280x1024 is named because the formula would ask for 960 lines. 1920x1200 is not above
  // 1600x1200 in height and passes only with kWideAspect.
  return (mode.width > k1600x1200.width && mode.height > k1600x1200.height) || SameSize(mode, k1280x1024) ||
         mode.height == mode.width / 4 * 3 || (mode.flags & mode_flag::kWideAspect);
}

VoxModeEntry* InsertRow(VoxInstance& vox, VoxModeRecord mode) {
  if (vox.modeCount == kMaxModes) return nullptr;
  if (IsBelowVga(mode) || VoxMatchModeList(mode, vox.dxModes)) mode.flags |= mode_flag::kLowResolution;
  SetBits(mode.flags, mode_flag::kOtherAspect, !HasCommonAspect(mode));

  VoxModeEntry* row = vox.modeTable + VoxFindModePosition(vox, mode);
  VoxModeEntry* end = vox.modeTable + vox.modeCount++;
  // Moves the rows from the last one back, as source and target overlap; from the front, each copy
  // would overwrite a row not yet moved. `end` is the old end, and the full-table test above
  // leaves room for one more row.
  std::copy_backward(row, end, end + 1);
  *row = {.mode = mode};
  return row;
}

void OfferToControllers(VoxInstance& vox, const VoxModeRecord& mode, const ControllerTiming* timing) {
  // Asked before the loop, because the first controller that takes the mode puts it in the table.
  const bool isNew = !VoxFindMode(vox, mode);
  for (const VoxControllerRecord& controller : vox.Controllers()) {
    // A CRT's timing is the one that the object checks in full.
    if (!controller.HasCapB(controller_cap_b::kValidateMode) ||
        !VoxControllerAcceptsMode(controller, mode, VOX_DISPLAY_CRT, timing)) {
      // A controller that cannot validate is passed over here, although VoxControllerAcceptsMode
      // answers true for it.
      continue;
    }
    VoxModeEntry* row = VoxAddMode(vox, mode, controller, timing);
    if (row && (isNew || IsLargeDesktop(mode))) row->extraFlags.Set(RowFlag::kOwnTiming);
  }
}

void FillColourLayout(VIDEO_MODE_INFORMATION& information, uint32_t bitsPerPixel) {
  const auto* layout = std::ranges::find(kColourLayouts, bitsPerPixel, &ColourLayout::bitsPerPixel);
  if (layout == std::end(kColourLayouts)) return;
  information.NumberRedBits = layout->redBits;
  information.NumberGreenBits = layout->greenBits;
  information.NumberBlueBits = layout->blueBits;
  information.RedMask = layout->redMask;
  information.GreenMask = layout->greenMask;
  information.BlueMask = layout->blueMask;
}

}  // namespace

// Gives the first row that does not sort above the mode, which serves as its place for an
// insertion too. The result equals modeCount when all rows sort above it, so it must be checked
// before use as an index.
uint32_t VoxFindModePosition(const VoxInstance& vox, const VoxModeRecord& mode) {
  const std::span<VoxModeEntry> rows = vox.Modes();
  return static_cast<uint32_t>(std::ranges::lower_bound(rows, mode, SortsAbove, &VoxModeEntry::mode) - rows.begin());
}

VoxModeEntry* VoxFindMode(const VoxInstance& vox, const VoxModeRecord& mode) {
  const uint32_t index = VoxFindModePosition(vox, mode);
  return index < vox.modeCount && SameMode(vox.modeTable[index].mode, mode) ? &vox.modeTable[index] : nullptr;
}

VoxModeEntry* VoxAddMode(VoxInstance& vox, const VoxModeRecord& mode, const VoxControllerRecord& controller,
                         const ControllerTiming* timing) {
  // A refusal concerns this controller alone: null comes back even if the row exists, and that row
  // stays as it was.
  if ((vox.rules[VOXRULE_RESTRICTALL8BPPMODES] && mode.bitsPerPixel == kPalettedDepth) ||
      !VoxModeFitsMemory(mode, vox.memorySize) || !VoxControllerModeFits(controller, mode, timing) ||
      VoxMatchModeList(mode, vox.restrictedModes)) {
    return nullptr;
  }
  VoxModeEntry* row = VoxFindMode(vox, mode);
  if (!row) row = InsertRow(vox, mode);
  // Large desktops are entered for the first controller only. In a full table, rows that already
  // exist still gain controllers here.
  if (row && (controller.index == 0 || !IsLargeDesktop(row->mode))) row->controllers |= controller.Bit();
  return row;
}

void VoxAddControllerModes(VoxInstance& vox, const VoxModeRecord& mode, const ControllerTiming* timing) {
  if (mode.width == 0 || mode.height == 0 || mode.refresh == 0) return;
  if (mode.bitsPerPixel != 0) return OfferToControllers(vox, mode, timing);
  for (uint32_t depth : kDepths) OfferToControllers(vox, WithDepth(mode, depth), timing);
}

void VoxSetModeFlag(VoxInstance& vox, const VoxModeRecord& mode, Flags<RowFlag> flags, bool on) {
  for (VoxModeEntry& row : vox.Modes()) {
    // The size must be equal, so an entry without one marks nothing, while a zero depth or refresh
    // marks all rows of that size that match otherwise.
    if (SameSize(row.mode, mode) && VoxModeMatches(row.mode, mode)) row.extraFlags.Set(flags, on);
  }
}

// Widened before multiplying: 65536x65536 at four bytes is 2^34, too much for 32 bits.
uint64_t VoxModeMemory(const VoxModeRecord& mode) { return uint64_t{mode.width} * mode.height * BytesPerPixel(mode); }

bool VoxControllerAcceptsMode(const VoxControllerRecord& controller, const VoxModeRecord& mode, uint32_t type,
                              const ControllerTiming* timing) {
  if (!controller.HasCapB(controller_cap_b::kValidateMode)) return true;
  if (!timing) return controller.object->ControllerValidateMode(controller.data, mode, nullptr);
  const DisplayTimingRecords records = {VoxMakeTimingRecord(type, *timing)};
  return controller.object->ControllerValidateMode(controller.data, mode, &records);
}

VoxModeRecord VoxHalveMode(const VoxModeRecord& mode) {
  VoxModeRecord half = mode;
  // The aspect was judged on the whole desktop and does not hold for the half: 3200x1200 has
  // kOtherAspect, but its half, 1600x1200, is four by three.
  half.flags &= ~(mode_flag::kLargeDesktop | mode_flag::kOtherAspect);
  (mode.width >= mode.height ? half.width : half.height) /= 2;
  return half;
}

void VoxFillModeInformation(VIDEO_MODE_INFORMATION& information, const VoxModeEntry& row, uint32_t index) {
  const VoxModeRecord& mode = row.mode;
  // Cleared first, since FillColourLayout writes nothing for a depth that it does not know.
  information = {};
  information.Length = sizeof information;
  information.ModeIndex = index;
  information.VisScreenWidth = information.VideoMemoryBitmapWidth = mode.width;
  information.VisScreenHeight = information.VideoMemoryBitmapHeight = mode.height;
  information.NumberOfPlanes = 1;
  information.BitsPerPlane = mode.bitsPerPixel;
  information.Frequency = mode.refresh;
  information.XMillimeter = kScreenWidthMillimetres;
  information.YMillimeter = kScreenHeightMillimetres;
  FillColourLayout(information, mode.bitsPerPixel);

  information.AttributeFlags = VIDEO_MODE_COLOR | VIDEO_MODE_GRAPHICS;
  if (mode.bitsPerPixel <= kPalettedDepth) {
    information.AttributeFlags |= VIDEO_MODE_PALETTE_DRIVEN | VIDEO_MODE_MANAGED_PALETTE;
  }
  if (mode.flags & mode_flag::kInterlaced) information.AttributeFlags |= VIDEO_MODE_INTERLACED;
  information.DriverSpecificAttributeFlags = mode.flags & kReportedFlags;
}

uint32_t VoxQueryModes(const VoxInstance& vox, std::span<VIDEO_MODE_INFORMATION> modes) {
  if (modes.size() < vox.modeCount) return 0;
  for (uint32_t index = 0; index < vox.modeCount; ++index) {
    // Turns the order round, smallest mode first, while ModeIndex stays the place in the table: of
    // three rows, row 0 goes to modes[2] with index 0.
    VoxFillModeInformation(modes[vox.modeCount - 1 - index], vox.modeTable[index], index);
  }
  return vox.modeCount;
}

bool VoxQueryViewMode(const VoxInstance& vox, uint32_t view, VIDEO_MODE_INFORMATION& information) {
  const VoxModeEntry* row = VoxFindMode(vox, vox.views[view].mode);
  if (row) VoxFillModeInformation(information, *row, static_cast<uint32_t>(row - vox.modeTable));
  return row != nullptr;
}

void VoxOfferModeTable(VoxInstance& vox) {
  if (!vox.rules[VOXRULE_DONTSHAREMODETABLE]) MpShareModeTable(*vox.service, vox.Modes(), vox.connectedDisplays);
}

// The rows are the other chip's, and so is their number: the count of the table that this chip built for itself
// would leave some out, or reach past the end.
void VoxUseSharedModeTable(VoxInstance& vox, std::span<VoxModeEntry> rows, uint32_t connectedDisplays) {
  // Borrows the rows without copying them, so they have to outlive their use here.
  vox.modeTable = rows.data();
  vox.modeCount = static_cast<uint32_t>(rows.size());
  vox.connectedDisplays = connectedDisplays;
  vox.state.Set(VoxState::kSharedModeTable);
}

}  // namespace zrv::mini
