// How the current state treats a normal on its way to eye space.
#pragma once

#include "opengl/state/transform_enables.h"
#include "opengl/swrast/vertex/transform_math.h"

namespace zrv::gl {

inline NormalMode CurrentNormalMode(const TransformEnables& enables) {
  if (enables.Has(TransformEnable::kNormalize)) return NormalMode::kNormalize;
  return enables.Has(TransformEnable::kRescaleNormal) ? NormalMode::kRescale : NormalMode::kPlain;
}

}  // namespace zrv::gl
