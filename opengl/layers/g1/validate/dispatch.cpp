/*
 * Moves a context between the hardware transform path and the software pipeline by rewriting the
 * same hooks, validation slots, pickers and immediate table entries. G1InitDrawPaths starts every
 * context on the software side and goes over to the engine only if the settings allow it. On the
 * hardware path the Begin, End, vertex and normal entries depend on the fast path flag in the draw
 * state, and the colour entries on that flag and on lighting. Colour entries are therefore written
 * last, and the finished table is handed over after them.
 */
#include "opengl/layers/g1/validate/dispatch.h"

#include "opengl/core/state/validate.h"
#include "opengl/core/transform/color.h"
#include "opengl/core/vertex/array_draw.h"
#include "opengl/core/vertex/attribute_entries.h"
#include "opengl/layers/common/array_draws.h"
#include "opengl/layers/common/classify_box.h"
#include "opengl/layers/g1/draw/arrays.h"
#include "opengl/layers/g1/draw/immediate.h"
#include "opengl/layers/g1/draw/primitive.h"
#include "opengl/layers/g1/draw/vertex_buffer.h"
#include "opengl/layers/g1/state.h"
#include "opengl/layers/g1/state/hooks.h"
#include "opengl/layers/g1/validate/draw_paths.h"
#include "opengl/layers/g1/validate/raster_path.h"
#include "opengl/layers/g1/validate/slots.h"
#include "opengl/layers/g1/validate/validate.h"
#include "opengl/services/dispatch.h"
#include "opengl/state/color_enables.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/layer_procs.h"
#include "opengl/state/layer_validation_slots.h"
#include "opengl/state/layer_vertex_slots.h"
#include "opengl/state/lighting_enables.h"
#include "opengl/state/path_state.h"
#include "opengl/state/picker_slots.h"
#include "opengl/state/staging_state.h"
#include "opengl/state/validation_state.h"
#include "opengl/state/vertex_path_settings.h"
#include "opengl/state/vertex_proc_slots.h"
#include "opengl/swrast/vertex/finish.h"
#include "opengl/swrast/vertex/immediate.h"
#include "opengl/swrast/vertex/paths.h"

namespace zrv::gl {
namespace {

// While a display list is being compiled the immediate table is only brought up to date, since
// making it current would bypass the recording. The change word is cleared either way.
void HandOverTable(GlContext& ctx) {
  if (!ctx.validation->ListCompileMode) IcdSetDispatchTable(ctx, *ctx.immediate);
  ctx.immediate->dispatchChangeWord = 0;
}

}  // namespace

void G1InitDrawPaths(GlContext& ctx) {
  // The raster procedures go in even without the hardware transform, because the engine can still
  // rasterise what the processor has transformed.
  G1InstallRasterPathProcs(ctx);
  // Holds for good if the next line returns; otherwise G1InstallTclDispatch clears it.
  ctx.path->SoftwareTransformActive = true;
  if (!ctx.vertexPathSettings->FastTclEnabled) return;

  ctx.layerValidation->SelectTransformPath = G1SelectTransformPath;
  ctx.layerValidation->InstallImmediateDispatch = G1InstallTclDispatch;
  ctx.layerValidation->InstallColorDispatch = G1InstallColorDispatch;
  ctx.layer->ParkOpenPrimitive = G1ParkImmediateVertices;
  ctx.layerVertices->ClassifyBox = HwClassifyBox;
  ctx.vertexProcs->LeaveHardwarePrimitive = ctx.staging->switchToSoftware = G1SwitchImmediateToSoftware;
  ctx.staging->wrapProcs = &G1WrapTable;

  HwInitVertexStaging(ctx);
  G1InitArrayFormats(ctx);
  G1InstallTclDispatch(ctx);
  G1SelectRenderProcs(ctx);
}

void G1InstallTclDispatch(GlContext& ctx) {
  G1InstallTclStateHooks(ctx);
  ctx.path->SoftwareTransformActive = false;
  ctx.validation->ValidateProc = G1ValidateState;
  ctx.layerValidation->SelectRenderProcs = G1SelectRenderProcs;
  ctx.pickers->PickVertexProcs = SwPickFinishProcs;  // The raster position is still computed in software.

  DispatchTable& table = *ctx.immediate;
  table.glDrawArrays = table.glDrawArraysEXT = G1DrawArrays;
  table.glDrawElements = G1DrawElements;
  table.glDrawRangeElements = HwDrawRangeElements;
  // Has to be settled before G1InstallPrimitiveEntries, whose call to G1InstallColorDispatch reads
  // it. Colour material counts as well as lighting.
  table.litColorWord =
      ctx.lightingEnables->Has(LightingEnable::kLighting) || ctx.colorEnables->Has(ColorEnable::kColorMaterial);
  CoreInstallStagedEntries(table);
  CoreInstallFirstGenerationEntries(table);
  // Comes last because it ends by making the table current, and the entries above must be in it by
  // then.
  G1InstallPrimitiveEntries(ctx);
}

// Begin, End, vertex and normal entries are exchanged as one set, since each path stores its
// vertices in its own way. Run this again whenever the fast path flag or its layout changes.
void G1InstallPrimitiveEntries(GlContext& ctx) {
  DispatchTable& table = *ctx.immediate;
  if (const G1DrawState& draw = G1(ctx).draw; draw.fastPath) {
    table.glBegin = G1FastBegin;
    table.glEnd = G1FastEnd;
    G1InstallVertexEntryPoints(table, draw.immediate.layout);
    CoreInstallCurrentNormalEntries(table);
  } else {
    table.glBegin = G1BeginVertexBuffer;
    table.glEnd = G1EndVertexBuffer;
    CoreInstallBufferedVertexEntries(table);
    CoreInstallStagedNormalEntries(table);
  }
  // Copies whichever Begin was just chosen, so it must follow both branches.
  table.plainBeginEntry = table.glBegin;
  G1InstallColorDispatch(ctx, true);
}

// The fast path takes plain colours whether or not lighting is on; the buffer path tells lit from
// shared ones. With installNow false only the entries are written, and the current table and the
// change word stay as they are.
void G1InstallColorDispatch(GlContext& ctx, bool installNow) {
  const StagedColors staged = ctx.immediate->litColorWord ? StagedColors::kLit : StagedColors::kShared;
  CoreInstallStagedColorEntries(*ctx.immediate, G1(ctx).draw.fastPath ? StagedColors::kPlain : staged);
  if (installNow) HandOverTable(ctx);
}

// The reverse of G1InstallTclDispatch: each hook, validator, picker and draw entry set there is
// replaced here, so a slot added to one needs its counterpart in the other.
void G1InstallSoftwareDispatch(GlContext& ctx) {
  G1InstallNonTclStateHooks(ctx);
  ctx.validation->ValidateProc = CoreValidateState;
  ctx.layerValidation->SelectRenderProcs = SwSetupVertexPath;
  ctx.pickers->PickVertexProcs = SwPickVertexProcs;

  DispatchTable& table = *ctx.immediate;
  table.glDrawArrays = table.glDrawArraysEXT = CoreDrawArrays;
  table.glDrawElements = CoreDrawElements;
  table.glDrawRangeElements = CoreDrawRangeElementsEXT;
  CoreInstallCurrentEntries(table);
  CoreInstallConvertingVertexEntries(table);
  SwInstallPlainEntries(ctx);

  // The engine's colour entries have stored the colours without passing them on.
  ctx.vertexProcs->ColorProc(ctx);
  CoreUpdateVertexColor(ctx);
  CoreUpdateVertexSecondaryColor(ctx);
}

}  // namespace zrv::gl
