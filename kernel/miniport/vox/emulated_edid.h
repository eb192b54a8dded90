// EDIDs made up for displays that have none, so that the system offers the modes that they can show.
#pragma once

#include "kernel/miniport/vox/edid_layout.h"
#include "kernel/miniport/vox/records.h"

namespace zrv::mini {

// `mode` is the display's largest.
void VoxBuildTvEmulatedEdid(const VoxModeRecord& mode, EdidBuffer& buffer);
void VoxBuildLcdEmulatedEdid(const VoxDisplayRecord& display, const VoxModeRecord& mode, EdidBuffer& buffer);
void VoxBuildCvEmulatedEdid(const VoxDisplayRecord& display, const VoxModeRecord& mode, EdidBuffer& buffer);

edid::DetailedTiming VoxEncodeDetailedTiming(const ControllerTiming& timing);

}  // namespace zrv::mini
