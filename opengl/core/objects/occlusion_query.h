// An occlusion query. The core names it and tracks which one is active; the layer counts.
#pragma once

#include "opengl/state/named_object.h"

namespace zrv::gl {

struct OcclusionQuery : NamedObject {
  bool active = false;
  void* layerData = nullptr;  // the layer's counter record, which its DeleteOcclusionQuery frees
  // What the software pipeline drew of it: its count when the query began, then what it counted until the end.
  uint32_t softwareStart = 0;
  uint32_t softwareCount = 0;
};

struct GlContext;

// A clear draws no fragments, yet the engine counts the pixels of the rectangles that it fills for one. Between
// these two calls, made only while a query or the occlusion test counts, the layer leaves that count out.
void CorePauseOcclusionCount(GlContext& ctx);
void CoreResumeOcclusionCount(GlContext& ctx);

}  // namespace zrv::gl
