/*
 * Decides whether the program, blend or default setup serves the current state, and installs it.
 * Each setup writes the immediate entries and then the batch procedures, which differ only by
 * whether vertices are blended.
 */
#include "opengl/swrast/vertex/paths.h"

#include "opengl/state/array_state.h"
#include "opengl/state/array_vertices.h"
#include "opengl/state/geometry_state.h"
#include "opengl/state/vertex_enables.h"
#include "opengl/state/vertex_proc_slots.h"
#include "opengl/state/vertex_program_enables.h"
#include "opengl/swrast/vertex/finish.h"
#include "opengl/swrast/vertex/immediate.h"
#include "opengl/swrast/vertex/passes.h"

namespace zrv::gl {
namespace {

void InstallPathProcs(GlContext& ctx, bool blended) {
  ctx.vertexProcs->InPrimitiveMaterialFlush = SwFinishVertices;
  SwChooseBatchProcs(ctx, *ctx.vertexBuffer, blended);
  SwChooseCopyProc(ctx, *ctx.vertexBuffer);
  // The cast copies just the SwVertexPath part, so the array buffer shares the procedures but
  // keeps its other fields. It must follow both choices above.
  static_cast<SwVertexPath&>(ctx.arrayVertices->ArrayVertexBuffer) = *ctx.vertexBuffer;
}

}  // namespace

void SwSetupVertexPath(GlContext& ctx) {
  SwInstallPlainEntries(ctx);
  InstallPathProcs(ctx, false);
}

void SwSetupBlendVertexPath(GlContext& ctx) {
  SwInstallBlendEntries(ctx);
  InstallPathProcs(ctx, true);
}

void SwSetupProgramVertexPath(GlContext& ctx) {
  SwInstallProgramEntries(ctx);
  InstallPathProcs(ctx, false);
}

void SwPickVertexProcs(GlContext& ctx) {
  SwPickFinishProcs(ctx);
  // Vertex shading wins when blending is enabled too.
  if (ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading)) return SwSetupProgramVertexPath(ctx);
  if (ctx.vertexEnables->Has(VertexEnable::kVertexBlend)) return SwSetupBlendVertexPath(ctx);
  ctx.geometry->SetupVertexPath(ctx);
}

}  // namespace zrv::gl
