// VOX, the display abstraction: it decides which displays are lit, by which controller and in which mode.
// This is everything that the miniport core and its request handlers call in it. A view number is always below
// kMaxViews.
#pragma once

#include "kernel/miniport/vox/display_edid.h"
#include "kernel/miniport/vox/display_state.h"
#include "kernel/miniport/vox/gamma.h"
#include "kernel/miniport/vox/instance.h"
#include "kernel/miniport/vox/mode_enumeration.h"
#include "kernel/miniport/vox/mode_table.h"
#include "kernel/miniport/vox/mode_validation.h"
#include "kernel/miniport/vox/outputs.h"
#include "kernel/miniport/vox/overlay.h"
#include "kernel/miniport/vox/power.h"
#include "kernel/miniport/vox/redetection.h"
#include "kernel/miniport/vox/set_mode.h"
#include "kernel/miniport/vox/video_parameters.h"
#include "kernel/miniport/vox/views.h"
