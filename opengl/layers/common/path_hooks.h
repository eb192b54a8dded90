// The state hooks that depend on whether the card or the processor transforms, as one row of a layer's table for
// each path. Installing a row sets every one of these hooks, so a hook that the row leaves out is emptied.
#pragma once

#include "opengl/state/context_proc.h"
#include "opengl/state/layer_hooks.h"

namespace zrv::gl {

struct TransformPathHooks {
  ContextProc FlushTclState = nullptr;
  ContextProc UpdateFogStateTcl = nullptr;
  ContextProc UpdateTclLighting = nullptr;
  ContextProc UpdateCullStateTcl = nullptr;
  ContextProc UpdateVertexBlendState = nullptr;
  ContextProc UpdateVertexShaderState = nullptr;
  ContextProc UpdateMaterialState = nullptr;
  ContextProc UpdateClipPlanes = nullptr;
  ContextProc UpdateCurvettaState = nullptr;
  ContextProc EmitCurrentAttributes = nullptr;
};

inline void HwInstallPathHooks(LayerStateHooks& hooks, const TransformPathHooks& row) {
  hooks.FlushTclState = row.FlushTclState;
  hooks.UpdateFogStateTcl = row.UpdateFogStateTcl;
  hooks.UpdateTclLighting = row.UpdateTclLighting;
  hooks.UpdateCullStateTcl = row.UpdateCullStateTcl;
  hooks.UpdateVertexBlendState = row.UpdateVertexBlendState;
  hooks.UpdateVertexShaderState = row.UpdateVertexShaderState;
  hooks.UpdateMaterialState = row.UpdateMaterialState;
  hooks.UpdateClipPlanes = row.UpdateClipPlanes;
  hooks.UpdateCurvettaState = row.UpdateCurvettaState;
  hooks.EmitCurrentAttributes = row.EmitCurrentAttributes;
}

}  // namespace zrv::gl
