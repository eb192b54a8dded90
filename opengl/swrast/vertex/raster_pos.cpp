// glRasterPos, which takes one vertex through the software pipeline's vertex steps, and glRect.
#include <algorithm>
#include <utility>

#include "opengl/base/call_if_set.h"
#include "opengl/base/coord_unit_counts.h"
#include "opengl/base/current_context.h"
#include "opengl/context/command_prologue.h"
#include "opengl/context/context.h"
#include "opengl/core/transform/stacks.h"
#include "opengl/core/vertex/conversion.h"
#include "opengl/core/vertex/current_reads.h"
#include "opengl/core/vertex/entry_families.h"
#include "opengl/state/active_texture.h"
#include "opengl/state/color_mode_format.h"
#include "opengl/state/command_proc_slots.h"
#include "opengl/state/feedback_state.h"
#include "opengl/state/layer_vertex_slots.h"
#include "opengl/state/matrix_stack_entry.h"
#include "opengl/state/raster_position.h"
#include "opengl/state/transform_state.h"
#include "opengl/state/vertex_enables.h"
#include "opengl/state/vertex_flags.h"
#include "opengl/state/vertex_needs.h"
#include "opengl/state/vertex_proc_slots.h"
#include "opengl/state/vertex_size_bits.h"
#include "opengl/swrast/geometry.h"
#include "opengl/swrast/prim/select.h"
#include "opengl/swrast/vertex/finish_vertex.h"

namespace zrv::gl {
namespace {

template <size_t kCount, typename T>
constexpr T ByCount(T two, T three, T four) {
  return kCount == 2 ? two : kCount == 3 ? three : four;
}

template <size_t kCount>
SwVertex Transform(GlContext& ctx, const float* position) {
  SwVertex vertex{};
  vertex.obj = PlainVector<kCount>(position);
  // The initialiser above clears everything, and only the object and clip positions are filled
  // here; the combined matrix skips eye space, so the eye position is left to LightAndProject.
  CoreTakeCurrentPosition(ctx, vertex);
  vertex.flags = SW_VTX_CLIP | VertexSizeBits(kCount);
  if (ctx.vertexEnables->Has(VertexEnable::kVertexBlend)) {
    ByCount<kCount>(CoreBlendCombined2, CoreBlendCombined3, CoreBlendCombined4)(ctx, vertex.clip, position);
  } else {
    const MatrixRecord& matrix = ctx.transform->Modelview().combined;
    ByCount<kCount>(matrix.transform2, matrix.transform3, matrix.transform4)(vertex.clip, position, matrix);
  }
  return vertex;
}

// The order matters: a layer that holds newer attributes hands them over first, then the colour
// procedure runs, and only then are the current values copied into the vertex.
void TakeCurrentAttributes(GlContext& ctx, SwVertex& vertex) {
  CallIfSet(ctx.layerVertices->SyncCurrentAttributes, ctx);
  ctx.vertexProcs->ColorProc(ctx);
  CoreTakeCurrentAttributes(ctx, vertex);
}

void LightAndProject(GlContext& ctx, SwVertex& vertex) {
  // Front lighting, eye and window position are added whatever the state needs, since the raster
  // position keeps them. Texture coordinates are taken out because ComputeTexCoords does them for
  // every unit.
  const uint32_t needs = (ctx.needs->VertexNeeds & ~SW_VTX_TEXCOORDS) | SW_VTX_FRONT_LIT | SW_VTX_EYE | SW_VTX_WINDOW;
  // The raster position has its own lighting procedure, lent to the shared slot for this one
  // vertex. Without the restore below, ordinary vertices would be lit by it too.
  const LightVertexProc usual = std::exchange(ctx.vertexProcs->LightingProc, ctx.vertexProcs->RasterLightingProc);
  SwFinishVertex(ctx, vertex, needs);
  ctx.vertexProcs->LightingProc = usual;
}

// Of every unit, with or without a texture: they can be queried. Generation reads eye-space values, so it comes last.
void ComputeTexCoords(GlContext& ctx, SwVertex& vertex) {
  // Asked for explicitly, because the state's needs may not have included normals in the step
  // before.
  SwFinishVertex(ctx, vertex, SW_VTX_EYE_NORMAL);
  const uint32_t activeUnit = ctx.activeTexture->ActiveTextureUnit;
  for (uint32_t unit = 0; unit < ctx.coordUnitCounts->MaxTextureCoordUnits; ++unit) {
    // The loop moves the active unit along with the procedure it calls, and the saved value goes
    // back afterwards so that the application's own selection survives.
    ctx.activeTexture->ActiveTextureUnit = unit;
    ctx.vertexProcs->TexCoordProcs[unit](ctx, vertex);
  }
  ctx.activeTexture->ActiveTextureUnit = activeUnit;
  vertex.flags |= SW_VTX_TEXCOORDS;
}

template <size_t kCount>
void CoreRasterPosWorker(GlContext& ctx, const float* position) {
  SwVertex vertex = Transform<kCount>(ctx, position);
  // The clip procedures are indexed from size 2, so four components use entry 2. Any clip code
  // makes the position invalid, and the early return then leaves the previous RasterVertex as it
  // was.
  ctx.raster->RasterPositionValid = (ctx.vertexProcs->ClipCodeProcs[kCount - 2](ctx, vertex) & SW_CLIP_MASK) == 0;
  if (!ctx.raster->RasterPositionValid) return;

  TakeCurrentAttributes(ctx, vertex);
  LightAndProject(ctx, vertex);
  ComputeTexCoords(ctx, vertex);
  ctx.raster->RasterVertex = vertex;
  // In selection mode the raster position counts as a point that can be hit, and only a valid one
  // gets this far.
  if (ctx.feedback->RenderMode == GL_SELECT) SwSelectPoint(ctx, vertex);
}

struct RasterPos {
  template <size_t kCount, typename T>
  static void Take(const T* v) {
    GlContext& ctx = CurrentContext();
    if (!CorePrepareSoftwareState(ctx)) return;
    // The procedure is looked up in the context at call time, so replacing a slot takes effect
    // without touching the dispatch table. The converted vector is a temporary that lives until
    // the call returns, which is long enough for its data pointer.
    ByCount<kCount>(ctx.commandProcs->RasterPos2Proc, ctx.commandProcs->RasterPos3Proc,
                    ctx.commandProcs->RasterPos4Proc)(ctx, PlainVector<kCount>(v).data());
  }
};

template <typename T>
void CoreRectv(const T* first, const T* second) {
  GlContext& ctx = CurrentContext();
  if (!CorePrepareSoftwareState(ctx)) return;
  // Only x and y are read from each corner, whatever the type, and both are converted to float
  // before the call.
  const Vec4 a = PlainVector<2>(first), b = PlainVector<2>(second);
  ctx.commandProcs->RectProc(ctx, a[kX], a[kY], b[kX], b[kY]);
}

template <typename T>
void InstallRectForms(void (*&scalarForm)(T, T, T, T), void (*&vectorForm)(const T*, const T*)) {
  // The arrays are temporaries that last until CoreRectv returns. The lambda captures nothing,
  // which lets it become a plain function pointer.
  scalarForm = [](T ax, T ay, T bx, T by) { CoreRectv(std::array{ax, ay}.data(), std::array{bx, by}.data()); };
  // The type of the slot selects the instance of the template.
  vectorForm = CoreRectv;
}

}  // namespace

// Fills the table with entries that only convert their arguments and forward them; the raster
// position work itself is reached through the slots that InstallRasterPosProcs sets, so those must
// be in place before an entry is called.
void InstallRasterPosEntries(DispatchTable& table) {
  InstallForms<RasterPos>(table.glRasterPos2s, table.glRasterPos2sv);
  InstallForms<RasterPos>(table.glRasterPos2i, table.glRasterPos2iv);
  InstallForms<RasterPos>(table.glRasterPos2f, table.glRasterPos2fv);
  InstallForms<RasterPos>(table.glRasterPos2d, table.glRasterPos2dv);
  InstallForms<RasterPos>(table.glRasterPos3s, table.glRasterPos3sv);
  InstallForms<RasterPos>(table.glRasterPos3i, table.glRasterPos3iv);
  InstallForms<RasterPos>(table.glRasterPos3f, table.glRasterPos3fv);
  InstallForms<RasterPos>(table.glRasterPos3d, table.glRasterPos3dv);
  InstallForms<RasterPos>(table.glRasterPos4s, table.glRasterPos4sv);
  InstallForms<RasterPos>(table.glRasterPos4i, table.glRasterPos4iv);
  InstallForms<RasterPos>(table.glRasterPos4f, table.glRasterPos4fv);
  InstallForms<RasterPos>(table.glRasterPos4d, table.glRasterPos4dv);
  InstallRectForms(table.glRects, table.glRectsv);
  InstallRectForms(table.glRecti, table.glRectiv);
  InstallRectForms(table.glRectf, table.glRectfv);
  InstallRectForms(table.glRectd, table.glRectdv);
}

// These are the slots that RasterPos::Take reads, one for each component count.
void InstallRasterPosProcs(GlContext& ctx) {
  ctx.commandProcs->RasterPos2Proc = CoreRasterPosWorker<2>;
  ctx.commandProcs->RasterPos3Proc = CoreRasterPosWorker<3>;
  ctx.commandProcs->RasterPos4Proc = CoreRasterPosWorker<4>;
}

}  // namespace zrv::gl
