/*
 * Answers a request for a display's EDID out of the display's record, after refreshing it from the
 * monitor once a mode has been set. Where the monitor gives none, an EDID is built from the
 * display's maximum mode and takes its place in the record.
 */
#include "kernel/miniport/vox/display_edid.h"

#include <algorithm>

#include "kernel/miniport/vox/edid_layout.h"
#include "kernel/miniport/vox/emulated_edid.h"
#include "kernel/miniport/vox/monitor_info.h"

namespace zrv::mini {
namespace {

void RereadEdid(VoxInstance& vox, VoxDisplayRecord& display) {
  const EdidBuffer previous = display.Edid;
  // Another monitor has another native size, so the modes must be gone through again.
  if (VoxLoadEdid(vox, display) && !VoxEdidEqual(previous, display.Edid)) vox.state.Set(VoxState::kDisplaysChanged);
}

}  // namespace

uint32_t VoxReadDisplayEdid(VoxInstance& vox, uint32_t index, std::span<uint8_t> buffer) {
  if (index >= vox.displayCount) return 0;
  VoxDisplayRecord& display = vox.displays[index];

  // Until the first mode set, what the start-up detection read is fresh enough.
  if (!vox.state.Has(VoxState::kNoModeSetYet)) RereadEdid(vox, display);
  if (!display.HasEdid() && !VoxGetFakeEdid(vox, display, display.Edid)) return 0;
  // Tested last, so the record has been brought up to date even though the system is told that
  // there is no EDID.
  if (vox.rules[VOXRULE_NOEDIDTOOS]) return 0;

  // A buffer of 128 bytes gets the first 128 of a 256-byte EDID, without an error.
  const size_t length = std::min<size_t>(buffer.size(), VoxGetEdidLength(display.Edid.data));
  std::copy_n(display.Edid.data.begin(), length, buffer.begin());
  return static_cast<uint32_t>(length);
}

bool VoxGetFakeEdid(const VoxInstance& vox, const VoxDisplayRecord& display, EdidBuffer& edid) {
  // Goes by the last selection, not by what is connected now.
  if (!(vox.lastSelectedDisplays & display.Bit())) return false;
  if (display.IsA(VOX_DISPLAY_LCD) && vox.rules[VOXRULE_GetLCDFakeEDID]) {
    VoxBuildLcdEmulatedEdid(display, display.MaxMode, edid);
  } else if (display.IsA(VOX_DISPLAY_TV) && vox.rules[VOXRULE_GetTVFakeEDID]) {
    VoxBuildTvEmulatedEdid(display.MaxMode, edid);
  } else if (display.IsA(VOX_DISPLAY_CV) && vox.rules[VOXRULE_GetCvFakeEDID]) {
    VoxBuildCvEmulatedEdid(display, display.MaxMode, edid);
  } else {
    return false;
  }
  return true;
}

}  // namespace zrv::mini
