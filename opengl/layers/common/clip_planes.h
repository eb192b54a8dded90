// The user clip planes in clip space, for an engine that clips there: each enabled eye-space plane taken through the
// inverse of the projection.
#pragma once

namespace zrv::gl {

struct GlContext;

// Leaves the planes as they were under a projection that has no inverse.
void HwMoveClipPlanesToClipSpace(GlContext& ctx);

}  // namespace zrv::gl
