/*
 * Takes the enabled user clip planes from eye space to clip space, and keeps both forms side by
 * side in the transform state.
 */
#include "opengl/layers/common/clip_planes.h"

#include "opengl/base/limits.h"
#include "opengl/context/context.h"
#include "opengl/core/transform/stacks.h"
#include "opengl/state/matrix_stack_entry.h"
#include "opengl/state/transform_enables.h"
#include "opengl/state/transform_state.h"

namespace zrv::gl {

void HwMoveClipPlanesToClipSpace(GlContext& ctx) {
  TransformState& transform = *ctx.transform;
  const uint32_t enabled = ctx.transformEnables->ClipPlaneEnables;
  if (enabled == 0) return;
  MatrixStackEntry& projection = transform.Projection();
  // The valid flag below is read only after this call has brought the inverse up to date with the
  // projection.
  CoreUpdateMatrixInverse(ctx, projection);
  if (!projection.inverse.valid) return;
  for (uint32_t plane = 0; plane < kMaxClipPlanes; ++plane) {
    // A disabled plane keeps its old clip-space value, so enabling one calls for another run.
    if (((enabled >> plane) & 1) == 0) continue;
    projection.inverse.transform4(transform.ClipSpaceClipPlanes[plane], transform.EyeClipPlanes[plane].data(),
                                  projection.inverse);
  }
}

}  // namespace zrv::gl
