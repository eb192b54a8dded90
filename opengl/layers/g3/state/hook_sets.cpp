/*
 * Fills the context's table of state hooks from two constant tables, in which each row pairs a
 * slot with a procedure for either mode. A new context gets both tables, with the mode read from
 * FastTclEnabled; a later switch rewrites just the transform-dependent slots. Slots in neither
 * table, such as UpdatePixelState, keep what they hold; G3JoinLayerParts sets that one.
 */
#include "opengl/layers/g3/state/hook_sets.h"

#include "opengl/context/context.h"
#include "opengl/layers/g3/draw/material.h"
#include "opengl/layers/g3/programs/vertex_upload.h"
#include "opengl/layers/g3/state/clip_planes.h"
#include "opengl/layers/g3/state/fragment_hooks.h"
#include "opengl/layers/g3/state/raster_hooks.h"
#include "opengl/layers/g3/state/tcl_hooks.h"
#include "opengl/layers/g3/texture/texture_hooks.h"
#include "opengl/layers/g3/validate/paths.h"
#include "opengl/state/context_proc.h"
#include "opengl/state/layer_hooks.h"
#include "opengl/state/vertex_path_settings.h"

namespace zrv::gl {
namespace {

// The slot is a pointer to a member, so the tables can be constants that serve any context and
// meet a context's own hooks only in Install.
struct HookRow {
  ContextProc LayerStateHooks::*slot;
  ContextProc withTransform;
  ContextProc withoutTransform;
};

// The slots whose procedure depends on whether the engine transforms; an empty entry leaves its slot empty.
constexpr HookRow kTransformHooks[] = {
    {&LayerStateHooks::FlushTclState, G3FlushTclState, nullptr},
    {&LayerStateHooks::EmitCurrentAttributes, G3EmitCurrentAttributes, nullptr},
    {&LayerStateHooks::UpdateFogStateTcl, G3UpdateFogStateTcl, G3UpdateFogState},
    {&LayerStateHooks::UpdateTclLighting, G3UpdateLightingStateTcl, G3UpdateLightingState},
    {&LayerStateHooks::UpdateCullStateTcl, G3UpdateCullStateTcl, G3UpdateCullState},
    {&LayerStateHooks::UpdateVertexShaderState, G3UpdateVertexShaderState, G3UpdateVertexShaderStateNonTcl},
    {&LayerStateHooks::UpdateMaterialState, G3UpdateMaterialState, nullptr},
    {&LayerStateHooks::UpdateClipPlanes, G3UpdateClipPlanes, nullptr},
    {&LayerStateHooks::UpdateCurvettaState, G3UpdateCurvettaState, nullptr},
    {&LayerStateHooks::UpdateVertexBlendState, nullptr, nullptr},
};

// The same whatever transforms.
constexpr HookRow kFixedHooks[] = {
    {&LayerStateHooks::UpdateLineState, G3UpdateLineState, G3UpdateLineState},
    {&LayerStateHooks::UpdatePolygonState, G3UpdatePolygonState, G3UpdatePolygonState},
    {&LayerStateHooks::UpdatePointState, G3UpdatePointState, G3UpdatePointState},
    {&LayerStateHooks::UpdateDrawBuffer, G3UpdateDrawBuffer, G3UpdateDrawBuffer},
    {&LayerStateHooks::UpdateDepthState, G3UpdateDepthState, G3UpdateDepthState},
    {&LayerStateHooks::UpdateScissor, G3UpdateScissor, G3UpdateScissor},
    {&LayerStateHooks::UpdateBlendState, G3UpdateBlendState, G3UpdateBlendState},
    {&LayerStateHooks::UpdateAlphaTest, G3UpdateAlphaTest, G3UpdateAlphaTest},
    {&LayerStateHooks::UpdateStencilState, G3UpdateStencilState, G3UpdateStencilState},
    {&LayerStateHooks::UpdateColorMask, G3UpdateColorMask, G3UpdateColorMask},
    {&LayerStateHooks::UpdateRenderTarget, G3UpdateRenderTarget, G3UpdateRenderTarget},
    {&LayerStateHooks::UpdateTextureEnvState, G3UpdateTextureEnvState, G3UpdateTextureEnvState},
    {&LayerStateHooks::UpdateTextureState, G3UpdateTextureState, G3UpdateTextureState},
};

// N comes from the table's own length, so a new row needs no count kept in step.
template <size_t N>
void Install(GlContext& ctx, const HookRow (&rows)[N], bool transform) {
  // Empty entries are written as well, which is what clears the other mode's procedure: after a
  // switch to false UpdateClipPlanes holds null, where skipping the row would leave
  // G3UpdateClipPlanes in place.
  for (const HookRow& row : rows) ctx.hooks->*row.slot = transform ? row.withTransform : row.withoutTransform;
}

}  // namespace

void G3InstallStateHooks(GlContext& ctx) {
  const bool transform = ctx.vertexPathSettings->FastTclEnabled;
  Install(ctx, kTransformHooks, transform);
  // Both columns of this table agree, so the flag has no effect here and the switches below can
  // leave these slots out.
  Install(ctx, kFixedHooks, transform);
}

// The mode is fixed by the call; FastTclEnabled is neither read nor changed.
void G3InstallTclStateHooks(GlContext& ctx) { Install(ctx, kTransformHooks, true); }

void G3InstallNonTclStateHooks(GlContext& ctx) { Install(ctx, kTransformHooks, false); }

}  // namespace zrv::gl
