/*
 * Builds the core's share of a context in steps and takes it down again. The slots are filled
 * first, because the initial state is partly made by calling through them: the default stipple is
 * packed by way of PreparePolygonStipple, whether the core's own procedure or a replacement sits
 * there. The initial state then ends with the allocations, whose failure is the one failure
 * reported. The entry installers are separate from this and write to nothing but the table they
 * are handed.
 */
#include "opengl/core/state/lifecycle.h"

#include "opengl/context/context.h"
#include "opengl/core/state/attrib_stack.h"
#include "opengl/core/state/draw_buffers.h"
#include "opengl/core/state/entries.h"
#include "opengl/core/state/raster_ops.h"
#include "opengl/core/state/validate.h"
#include "opengl/core/transform/entries.h"
#include "opengl/core/transform/lighting.h"
#include "opengl/core/transform/matrix.h"
#include "opengl/core/transform/power_table.h"
#include "opengl/core/transform/stacks.h"
#include "opengl/core/transform/vector_math.h"
#include "opengl/core/transform/viewport.h"
#include "opengl/core/vertex/array_validation.h"
#include "opengl/core/vertex/current_reads.h"
#include "opengl/state/ancillary_format.h"
#include "opengl/state/color_buffer_state.h"
#include "opengl/state/color_mode_format.h"
#include "opengl/state/picker_slots.h"
#include "opengl/state/polygon_stipple_state.h"
#include "opengl/state/proc_slots.h"
#include "opengl/state/raster_position.h"
#include "opengl/state/stencil_state.h"
#include "opengl/state/validation_state.h"
#include "opengl/state/vertex_proc_slots.h"

namespace zrv::gl {
namespace {

void InitWriteMasks(GlContext& ctx) {
  // One mask bit for each plane of the format, so that all planes start writable. With 8 stencil
  // bits both stencil masks become 0xFF.
  ctx.colorBuffer->indexMask = LowBits(ctx.colorModeFormat->indexBits);
  ctx.stencil->valueMask = ctx.stencil->writeMask = static_cast<int16_t>(LowBits(ctx.ancillaryFormat->stencilBits));
}

void InitRasterPosition(GlContext& ctx) {
  SwVertex& raster = ctx.raster->RasterVertex;
  // With w at 1 its reciprocal is 1 as well, so the three stores agree with each other.
  raster.obj[kW] = raster.clip[kW] = raster.invW = 1.0f;
  CoreTakeInitialRasterAttributes(ctx, raster);
}

}  // namespace

void CoreInstallProcs(GlContext& ctx) {
  ctx.validation->ValidateProc = CoreValidateState;
  // RestoreDispatch in the validation goes back to this table unless a list is being compiled.
  ctx.validation->RestoreDispatchTable = &*ctx.immediate;

  CoreProcSlots& procs = *ctx.procs;
  procs.CopyContextState = CoreCopyContextState;
  procs.ArenaProcs = {CoreArenaCreate, CoreArenaAlloc, CoreArenaReset, CoreArenaDestroy};
  procs.UpdateWindowClip = CoreUpdateWindowClip;
  ctx.vertexProcs->NormalizeVector3 = CoreNormalizeFpu;
  ctx.pickers->PickMatrixProcs = CoreSelectMatrixProcsFpu;
  ctx.pickers->PickInverseProcs = CoreSelectInverseProcs;
  ctx.pickers->PickArrayProcs = CorePickArrayProcs;
  ctx.pickers->PreparePolygonStipple = CorePackPolygonStipple;
}

bool CoreInitState(GlContext& ctx) {
  InitWriteMasks(ctx);
  CoreInitDrawBuffers(ctx);
  CoreResetPointSizeRange(ctx);
  // All bits set lets every fragment through. The fill has to come before the packing, which
  // derives the row words from these bytes.
  ctx.polygonStipple->bytes.fill(UINT8_MAX);
  ctx.pickers->PreparePolygonStipple(ctx);
  InitRasterPosition(ctx);
  CoreInitLighting(ctx);
  CorePickColorMaterialProc(ctx);
  // The chain stops at the first failure, so the later allocations are then not attempted and
  // CoreFreeState meets a partly built context.
  return CoreAllocClipPlanes(ctx) && CoreInitMatrixStacks(ctx) && CoreCreatePowerTableCache(ctx);
}

void CoreFreeState(GlContext& ctx) {
  CoreFreeAttribStack(ctx);
  CoreFreeLighting(ctx);
  CoreFreeTransformState(ctx);
}

void CoreInstallStateEntries(DispatchTable& table) {
  InstallFragmentEntries(table);
  InstallRasterEntries(table);
  InstallFogEntries(table);
  InstallEnableEntries(table);
  InstallClientStateEntries(table);
  InstallAttribStackEntries(table);
  InstallDrawBufferEntries(table);
  InstallFrameEntries(table);
}

void CoreInstallTransformEntries(DispatchTable& table) {
  InstallMatrixEntries(table);
  InstallViewportEntries(table);
  InstallLightEntries(table);
  InstallMaterialEntries(table);
}

}  // namespace zrv::gl
