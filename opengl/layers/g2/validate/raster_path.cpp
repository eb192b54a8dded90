/*
 * Keeps in engineDraws which side draws at present, and does the handover work when the software
 * transform takes over; choosing the rows is left to the shared software pipeline.
 */
#include "opengl/layers/g2/validate/raster_path.h"

#include <utility>

#include "opengl/base/call_if_set.h"
#include "opengl/context/context.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/layers/g2/state.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/dirty_state.h"
#include "opengl/state/layer_surface_slots.h"
#include "opengl/state/path_state.h"
#include "opengl/swrast/prim/assemble.h"

namespace zrv::gl {

// The software pipeline's pickers serve both paths: the engine's transform draws through entries of its own.
void G2ChooseRasterPath(GlContext& ctx) {
  G2State& state = G2(ctx);
  ctx.path->SoftwareRasterPath = true;
  if (!ctx.path->SoftwareTransformActive) {
    state.engineDraws = true;
    return;
  }
  // The exchange clears the flag as it reads it, so the dirty bit and the quad over the whole
  // drawable come once for each takeover. Later validations in software return here.
  if (!std::exchange(state.engineDraws, false)) return;
  ctx.dirty->DirtyA |= DirtyBitA::kGeneral;
  if (ctx.drawable) CallIfSet(ctx.layerSurfaces->DrawScreenQuad, ctx, 0, 0, ctx.drawable->width, ctx.drawable->height);
}

void G2SelectPrimitivePaths(GlContext& ctx) { SwChooseRenderRows(ctx); }

}  // namespace zrv::gl
