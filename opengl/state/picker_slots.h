// The pickers that validation runs to choose the software pipeline's procedures for the state in force.
#pragma once

#include <cstdint>

#include "opengl/base/empty_proc.h"
#include "opengl/state/context_proc.h"

namespace zrv::gl {

struct GlContext;
struct MatrixRecord;

using MatrixPickerProc = void (*)(GlContext&, MatrixRecord&);

struct CorePickerSlots {
  // Pickers, which validation runs.
  MatrixPickerProc PickMatrixProcs = nullptr;
  MatrixPickerProc PickInverseProcs = nullptr;
  ContextProc PickVertexProcs = CoreEmptyProc<GlContext&>;
  ContextProc PickTriangleProcs = CoreEmptyProc<GlContext&>;
  ContextProc PickPointProcs = CoreEmptyProc<GlContext&>;
  ContextProc PickLineProcs = CoreEmptyProc<GlContext&>;
  ContextProc PickRasterProcs = CoreEmptyProc<GlContext&>;
  ContextProc PickArrayProcs = CoreEmptyProc<GlContext&>;
  ContextProc PickBitmapProc = CoreEmptyProc<GlContext&>;
  int32_t (*PickDepthTestProc)(GlContext&) = nullptr;
  ContextProc SelectDrawBuffers = nullptr;
  ContextProc PreparePolygonStipple = nullptr;

  // The software pipeline's share of validation, which generic validation runs whoever rasterises.
  ContextProc UpdateRasterFlags = nullptr;
  ContextProc ValidatePipelineProcs = nullptr;
  void (*ResolveUnitTexture)(GlContext&, uint32_t unit) = nullptr;
  ContextProc PickTexGenProcs = nullptr;
  ContextProc PickFogProcs = nullptr;
  ContextProc ChooseClipInterpolators = nullptr;
  ContextProc PickClipProcs = nullptr;
};

}  // namespace zrv::gl
