#include "opengl/swrast/vertex/immediate.h"

#include <utility>

#include "opengl/base/call_if_set.h"
#include "opengl/base/current_context.h"
#include "opengl/context/command_prologue.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/primitive_check.h"
#include "opengl/context/state_change.h"
#include "opengl/state/current_state.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/geometry_state.h"
#include "opengl/state/layer_vertex_slots.h"
#include "opengl/state/lighting_enables.h"
#include "opengl/state/lighting_state.h"
#include "opengl/state/point_state.h"
#include "opengl/state/polygon_state.h"
#include "opengl/state/raster_enables.h"
#include "opengl/state/texture_unit_keys.h"
#include "opengl/state/validation_state.h"
#include "opengl/state/vertex_edge_flag.h"
#include "opengl/state/vertex_flags.h"
#include "opengl/state/vertex_program_enables.h"
#include "opengl/state/vertex_size_bits.h"
#include "opengl/swrast/vertex/batch.h"
#include "opengl/swrast/vertex/point_quads.h"
#include "opengl/swrast/vertex/vertex_math.h"

namespace zrv::gl {
namespace {

// A vertex takes the current edge flag by ORing it into its flags.
static_assert(EDGE_FLAG_BIT == SW_VTX_EDGE);

enum class Path { kPlain, kBlend, kProgram };

bool PolygonsNeedSoftware(const GlContext& ctx) {
  const auto [front, back] = ctx.polygon->mode;
  if (front != back) return true;
  if (front == GL_FILL) return false;
  if (ctx.lighting->shadeModel != GL_SMOOTH || ctx.rasterEnables->Has(RasterEnable::kCullFace)) return true;
  const bool twoSided = ctx.lightingEnables->Has(LightingEnable::kLighting) && ctx.lighting->TwoSidedLighting;
  return ctx.generation == 2 && (twoSided || ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading));
}

bool PointsNeedSoftware(const GlContext& ctx) {
  const bool sprites = ctx.rasterEnables->Has(RasterEnable::kPointSprite) && ctx.unitKeys->PointCoordReplaceMask != 0;
  return ctx.generation == 1 && (ctx.point->aliasedSize > 1 || ctx.point->attenuated || sprites);
}

bool HardwareCanTake(const GlContext& ctx, GLenum mode) {
  // The later generations hand over a primitive only for a material given inside it.
  if (ctx.generation >= 3) return true;
  if (ctx.generation != 1 && ctx.generation != 2) return false;
  if (mode >= GL_TRIANGLES) return !PolygonsNeedSoftware(ctx);
  return mode != GL_POINTS || !PointsNeedSoftware(ctx);
}

// The layer gave up over state that this kind of primitive may not feel; a validation lets it choose again.
void OfferToHardware(GlContext& ctx, GLenum mode) {
  SwGeometryState& geometry = *ctx.geometry;
  if (!geometry.PolygonFallback || geometry.BeginRevalidated || !HardwareCanTake(ctx, mode)) return;
  geometry.PolygonFallback = false;
  CoreMarkDirty(ctx, DirtyBitA::kGeneral);
}

// False when the primitive has been refused, or has been opened by the glBegin that validation installed.
bool OpenPrimitive(GlContext& ctx, GLenum mode) {
  if (RefusedInsidePrimitive(ctx)) return false;
  OfferToHardware(ctx, mode);
  if (CoreValidateIfPending(ctx)) {
    ctx.geometry->BeginRevalidated = true;
    ctx.immediate->glBegin(mode);
    ctx.geometry->BeginRevalidated = false;
    return false;
  }
  if (mode > GL_POLYGON) {
    IcdSetGlError(GL_INVALID_ENUM);
    return false;
  }
  CallIfSet(ctx.layerVertices->SetPrimitiveModeState, ctx, mode);

  ctx.validation->BeginMode = BeginState::kInsidePrimitive;
  SwVertexBuffer& buffer = *ctx.vertexBuffer;
  buffer.ResetClipCodes();
  buffer.mode = mode;
  buffer.advance = 1;
  buffer.sizeMask = 0;
  buffer.firstNew = buffer.first = 0;
  buffer.unitQNotOne = buffer.unitDirty = {};
  return true;
}

void SwProgBegin(GLenum mode) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  CallIfSet(ctx.geometry->program.VsSetupVariantArrays, ctx);
  OpenPrimitive(ctx, mode);
}

template <Path kPath, uint32_t kSize>
void AddVertex(const GLfloat* position) {
  GlContext& ctx = CurrentContext();
  SwVertexBuffer& buffer = *ctx.vertexBuffer;
  SwVertex& vertex = SwTakeSlot(ctx, buffer);
  buffer.sizeMask |= SizeMaskBit(kSize);

  vertex.obj = {position[kX], position[kY], kSize >= 3 ? position[kZ] : 0.0f, kSize == 4 ? position[kW] : 1.0f};
  vertex.colorSet = kFrontFace;
  vertex.flags = ctx.current->edgeFlag | VertexSizeBits(kSize);
  buffer.copyProc(ctx, vertex);

  // A program makes its own clip coordinates, when the batch is drawn.
  if constexpr (kPath != Path::kProgram) {
    vertex.clip = ClipPosition<kSize, kPath == Path::kBlend>(ctx, vertex);
    const uint32_t codes = FrustumCodes(vertex.clip);
    vertex.flags |= SW_VTX_CLIP | codes;
    buffer.clipOr |= codes;
    buffer.clipAnd &= codes;
  }
}

template <Path kPath>
void InstallEntries(DispatchTable& table) {
  table.glBegin = table.plainBeginEntry = kPath == Path::kProgram ? SwProgBegin : SwBegin;
  table.glEnd = SwEnd;
  table.glVertex2fv = AddVertex<kPath, 2>;
  table.glVertex3fv = AddVertex<kPath, 3>;
  table.glVertex4fv = AddVertex<kPath, 4>;
}

}  // namespace

void SwBegin(GLenum mode) {
  GlContext& ctx = CurrentContext();
  if (OpenPrimitive(ctx, mode) && mode == GL_POINTS && ctx.point->quadMode) SwBeginPointQuads(ctx);
}

void SwEnd() {
  GlContext& ctx = CurrentContext();
  if (!IsInsidePrimitive(ctx)) return IcdSetGlError(GL_INVALID_OPERATION);

  SwVertexBuffer& buffer = *ctx.vertexBuffer;
  if (buffer.count > 0) SwDrawBatch(ctx, buffer);
  buffer.count = buffer.finished = buffer.firstNew = buffer.first = buffer.advance = 0;
  buffer.ForgetMaterials(0);
  buffer.passFlags &= ~(kBatchFinished | kBatchContinued);
  if (ctx.geometry->pointQuads) SwEndPointQuads(ctx);

  // What was marked while the primitive was open has been waiting for this.
  ctx.validation->BeginMode = ctx.validation->StateChangePending ? BeginState::kNeedsValidation : BeginState::kOutside;
}

void SwVertex2fv(const GLfloat* position) { AddVertex<Path::kPlain, 2>(position); }
void SwVertex3fv(const GLfloat* position) { AddVertex<Path::kPlain, 3>(position); }
void SwVertex4fv(const GLfloat* position) {
  position[kW] == 1.0f ? AddVertex<Path::kPlain, 3>(position) : AddVertex<Path::kPlain, 4>(position);
}

void SwInstallPlainEntries(GlContext& ctx) { InstallEntries<Path::kPlain>(*ctx.immediate); }
void SwInstallBlendEntries(GlContext& ctx) { InstallEntries<Path::kBlend>(*ctx.immediate); }
void SwInstallProgramEntries(GlContext& ctx) { InstallEntries<Path::kProgram>(*ctx.immediate); }

void SwReopenPrimitive(GlContext& ctx, GLenum mode) {
  SwGeometryState& geometry = *ctx.geometry;
  geometry.PolygonFallback = true;
  CoreMarkDirty(ctx, DirtyBitA::kGeneral);
  CoreValidateIfPending(ctx);
  const bool revalidated = std::exchange(geometry.BeginRevalidated, true);
  ctx.immediate->glBegin(mode);
  geometry.BeginRevalidated = revalidated;
}

}  // namespace zrv::gl
