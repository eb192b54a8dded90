// The slots through which occlusion counting reaches the hardware layer.
#pragma once

#include <cstdint>

#include "opengl/state/context_proc.h"

namespace zrv::gl {

struct GlContext;
struct OcclusionQuery;

using OcclusionQueryProc = void (*)(GlContext&, OcclusionQuery&);
// The active query, or null while only the occlusion test counts.
using OcclusionPauseProc = void (*)(GlContext&, OcclusionQuery*);

struct LayerQuerySlots {
  // Occlusion counting.
  ContextProc BeginOcclusionTest = nullptr;
  ContextProc EndOcclusionTest = nullptr;
  ContextProc CollectOcclusionTest = nullptr;
  ContextProc GetOcclusionTestResult = nullptr;
  ContextProc FreeOcclusionTest = nullptr;
  OcclusionQueryProc BeginOcclusionQuery = nullptr;
  OcclusionQueryProc EndOcclusionQuery = nullptr;
  bool (*IsOcclusionQueryReady)(GlContext&, OcclusionQuery&) = nullptr;
  uint32_t (*GetOcclusionQueryState)(GlContext&, OcclusionQuery&) = nullptr;  // Waits for the count.
  OcclusionQueryProc DeleteOcclusionQuery = nullptr;
  // Around what the layer's engine draws that makes no fragments (a clear): what it counts there is left out.
  OcclusionPauseProc PauseOcclusionCount = nullptr;
  OcclusionPauseProc ResumeOcclusionCount = nullptr;
};

}  // namespace zrv::gl
