/*
 * Sends user clip planes to the vertex engine's constants and keeps their enables in the shadow's
 * controlB. G2UpdateClipPlanes sends the enabled planes that are marked dirty, G2EmitClipPlanes
 * every enabled one; both go through UploadPlanes.
 */
#include "opengl/layers/g2/state/clip_planes.h"

#include <utility>

#include "opengl/context/context.h"
#include "opengl/layers/g2/state.h"
#include "opengl/layers/g2/state/tcl_constants.h"
#include "opengl/layers/g2/state/tcl_state.h"
#include "opengl/state/dirty_state.h"
#include "opengl/state/transform_enables.h"
#include "opengl/state/transform_state.h"

namespace zrv::gl {
namespace {

using namespace g2;

void UploadPlanes(GlContext& ctx, uint32_t planes) {
  for (uint32_t plane = 0; plane < kMaxClipPlanes; ++plane) {
    if (!HasBit(planes, plane)) continue;
    const Vec4& equation = ctx.transform->EyeClipPlanes[plane];
    // Plane 3 goes to slot kClipPlane + 3 whether or not planes 0 to 2 are enabled, so a disabled
    // plane leaves a gap.
    WriteVectorConstant(ctx, tcl_slot::kClipPlane + plane,
                        std::array{equation[kX], equation[kY], equation[kZ], equation[kW]});
  }
}

}  // namespace

void G2UpdateClipPlanes(GlContext& ctx) {
  const uint32_t enabled = ctx.transformEnables->ClipPlaneEnables;
  UploadPlanes(ctx, enabled & std::exchange(ctx.dirty->DirtyClipPlanes, 0));
  tcl_control_b::ClipPlanes::Set(G2(ctx).shadow.tcl.controlB, enabled);
  // Culling on the engine follows whether its clipper runs.
  G2UpdateCullStateTcl(ctx);
}

void G2EmitClipPlanes(GlContext& ctx) { UploadPlanes(ctx, ctx.transformEnables->ClipPlaneEnables); }

}  // namespace zrv::gl
