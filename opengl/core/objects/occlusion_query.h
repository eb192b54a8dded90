// An occlusion query. The core names it and tracks which one is active; the layer counts.
#pragma once

#include "opengl/state/named_object.h"

namespace zrv::gl {

struct OcclusionQuery : NamedObject {
  bool active = false;
  void* layerData = nullptr;  // the layer's counter record, which its DeleteOcclusionQuery frees
};

}  // namespace zrv::gl
