// The layer's hooks that emit the hardware state of one group each.
#pragma once

#include "opengl/state/context_proc.h"

namespace zrv::gl {

// Each hook emits the hardware state of one group. It is queued when the group's dirty bit is first set.
struct LayerStateHooks {
  ContextProc UpdateLineState = nullptr;
  ContextProc UpdatePolygonState = nullptr;
  ContextProc UpdatePointState = nullptr;
  ContextProc UpdatePixelState = nullptr;
  ContextProc UpdateTclLighting = nullptr;
  ContextProc FlushTclState = nullptr;
  ContextProc UpdateFogStateTcl = nullptr;
  ContextProc UpdateTextureState = nullptr;
  ContextProc UpdateDrawBuffer = nullptr;
  ContextProc UpdateVertexBlendState = nullptr;
  ContextProc UpdateVertexShaderState = nullptr;
  ContextProc UpdateCullStateTcl = nullptr;
  ContextProc UpdateMaterialState = nullptr;
  ContextProc UpdateClipPlanes = nullptr;
  ContextProc UpdateCurvettaState = nullptr;
  ContextProc UpdateDepthState = nullptr;
  ContextProc UpdateScissor = nullptr;
  ContextProc UpdateBlendState = nullptr;
  ContextProc UpdateAlphaTest = nullptr;
  ContextProc UpdateStencilState = nullptr;
  ContextProc UpdateColorMask = nullptr;
  ContextProc EmitCurrentAttributes = nullptr;
  ContextProc UpdateRenderTarget = nullptr;
  ContextProc UpdateTextureEnvState = nullptr;
  ContextProc UpdateSwapState = nullptr;
  ContextProc UpdateMultisampleState = nullptr;
};

}  // namespace zrv::gl
