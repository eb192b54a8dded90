#include "opengl/layers/g1/draw/primitive.h"

#include "opengl/context/command_prologue.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/primitive_check.h"
#include "opengl/context/state_change.h"
#include "opengl/layers/g1/draw/attributes.h"
#include "opengl/layers/g1/draw/immediate.h"
#include "opengl/layers/g1/draw/primitive_state.h"
#include "opengl/layers/g1/draw/rows.h"
#include "opengl/layers/g1/draw/texgen.h"
#include "opengl/layers/g1/draw/vertex_buffer.h"
#include "opengl/layers/g1/state/emit.h"
#include "opengl/layers/g1/state/line_stipple.h"
#include "opengl/layers/g1/state/shadow_writes.h"
#include "opengl/state/current_state.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/fragment_enables.h"
#include "opengl/state/geometry_state.h"
#include "opengl/state/lighting_state.h"
#include "opengl/state/matrix_stack_entry.h"
#include "opengl/state/path_state.h"
#include "opengl/state/polygon_state.h"
#include "opengl/state/raster_enables.h"
#include "opengl/state/staging_state.h"
#include "opengl/state/texture_enables.h"
#include "opengl/state/transform_enables.h"
#include "opengl/state/transform_state.h"
#include "opengl/state/unit_enable.h"
#include "opengl/state/validation_state.h"
#include "opengl/state/vertex_buffer.h"
#include "opengl/state/vertex_proc_slots.h"

namespace zrv::gl {
namespace {

// The engine is sent no r, so its texture matrices cannot mix one in.
bool MatrixNeedsCurrentR(const GlContext& ctx) {
  return std::ranges::any_of(Hw(ctx).staging->CoordinateUnits(), [&](uint32_t unit) {
    return ctx.current->texCoords[unit][kZ] != 0.0f && !G1(ctx).derived.texGen.units[unit].texGenOn &&
           ctx.transform->TextureMatrix(unit).matrix.type != MATRIX_TYPE_IDENTITY &&
           !ctx.textureEnables->TexCoordUnitEnables[unit].Has(UnitEnable::kTextureCubeMap);
  });
}

void SetProvokingVertex(GlContext& ctx, uint32_t vertex) {
  using namespace g1::setup_control;
  uint32_t& word = G1(ctx).shadow.setupControl;
  G1SetRegister(ctx, kRegister, word, ProvokingVertex::With(word, vertex));
}

void SetPolygonStipple(GlContext& ctx, bool on) {
  uint32_t& word = G1(ctx).shadow.enables;
  G1SetRegister(ctx, g1::enables::kRegister, word, g1::enables::PolygonStipple::With(word, on));
}

// The pipeline's glBegin offers a later primitive to the engine again.
void BeginInSoftware(GlContext& ctx, GLenum mode) {
  ctx.geometry->PolygonFallback = true;
  CoreMarkDirty(ctx, DirtyBitA::kGeneral);
  CoreValidateIfPending(ctx);

  const bool revalidated = std::exchange(ctx.geometry->BeginRevalidated, true);
  ctx.immediate->glBegin(mode);
  ctx.geometry->BeginRevalidated = revalidated;
}

void MakeCurrent(GlContext& ctx, const CurrentAttributes& attributes) {
  *ctx.current = attributes;
  ctx.vertexProcs->ColorProc(ctx);
  ctx.vertexProcs->SecondaryColorProc(ctx);
}

// The attributes that were current when a staged vertex was given, as far as they matter.
CurrentAttributes AttributesOf(const GlContext& ctx, uint32_t vertex) {
  const VertexStaging& staging = *Hw(ctx).staging;
  const G1DerivedState& derived = G1(ctx).derived;
  const G1VertexNeeds needs(ctx);
  const auto normalOf = [&](const Staged<Vec4>& normals) { return LoadUnaligned<Vec3>(&normals[vertex]); };

  CurrentAttributes attributes = *ctx.current;
  attributes.edgeFlag = EDGE_FLAG_BIT;
  if (needs.color) attributes.color = staging.colors[vertex];
  if (needs.secondaryColor) attributes.secondaryColor = staging.secondaryColors[vertex];
  attributes.normals = {normalOf(staging.normals), normalOf(staging.streamNormals)};
  for (const uint32_t unit : staging.CoordinateUnits()) {
    attributes.texCoords[unit] = G1GivenCoordinates(ctx, unit, vertex);
  }
  if (derived.blend.unitCount > 0) attributes.weights = staging.weights[vertex];
  if (derived.blend.secondStream) attributes.streamPositions[1] = staging.streamPositions[vertex];
  return attributes;
}

void Replay(GlContext& ctx, uint32_t vertex) {
  MakeCurrent(ctx, AttributesOf(ctx, vertex));
  ctx.immediate->glVertex4fv(ctx.staging->positions[vertex].data());
}

// Unfilled polygons that the engine cannot draw as GL does. It outlines a polygon, or draws its corners, from the
// vertices that it is given, and so knows nothing of the edges and corners that user clip planes make across it. And
// it draws each edge or corner that two polygons of a strip or fan share once, where each polygon draws its own: that
// looks the same only while a second fragment at a pixel leaves what the first wrote.
bool DrawsUnfilledApart(const GlContext& ctx, GLenum mode) {
  if (!IsPolygonMode(mode) || ctx.polygon->mode[kFrontFace] == GL_FILL) return false;
  if (ctx.transformEnables->ClipPlaneEnables != 0) return true;
  const bool shared = mode == GL_TRIANGLE_STRIP || mode == GL_TRIANGLE_FAN || mode == GL_QUAD_STRIP;
  return shared && ctx.fragmentEnables->flags.Any(
                       {FragmentEnable::kBlend, FragmentEnable::kColorLogicOp, FragmentEnable::kStencilTest});
}

// GL starts the line stipple afresh at each triangle and quad of an outline, and draws a quad's edges in an order of
// its own; the engine goes on along all that one draw gives it, or restarts at every edge. It keeps to GL only along
// a polygon's one closed outline.
bool StipplesOutlinesApart(const GlContext& ctx, GLenum mode) {
  return IsPolygonMode(mode) && mode != GL_POLYGON && ctx.polygon->mode[kFrontFace] == GL_LINE &&
         G1LineStippleActive(ctx);
}

}  // namespace

bool G1NeedsSoftware(const GlContext& ctx, GLenum mode) {
  const G1DerivedState& derived = G1(ctx).derived;
  const bool hidesEdges = ctx.staging->G1UnfilledEdgeFlags && ctx.current->edgeFlag == 0;
  if (IsPolygonMode(mode) && (derived.unfilledSplit || hidesEdges)) return true;
  if (DrawsUnfilledApart(ctx, mode) || StipplesOutlinesApart(ctx, mode)) return true;
  const bool drawsPoints = mode == GL_POINTS || (IsPolygonMode(mode) && ctx.polygon->mode[kFrontFace] == GL_POINT);
  return (drawsPoints && derived.widePoints) || MatrixNeedsCurrentR(ctx);
}

void G1SetModeState(GlContext& ctx, GLenum mode) {
  if (mode == GL_POLYGON && ctx.lighting->shadeModel == GL_FLAT && G1DrawsUnchanged(ctx, mode)) {
    SetProvokingVertex(ctx, g1::setup_control::kFirstVertex);
  } else if (IsLineMode(mode) && ctx.rasterEnables->Has(RasterEnable::kPolygonStipple)) {
    SetPolygonStipple(ctx, false);
    G1(ctx).draw.polygonStippleHeldOff = true;
  }
}

void G1RestoreModeState(GlContext& ctx) {
  SetProvokingVertex(ctx, g1::setup_control::kLastVertex);
  if (std::exchange(G1(ctx).draw.polygonStippleHeldOff, false)) SetPolygonStipple(ctx, true);
}

bool G1OpenPrimitive(GlContext& ctx, GLenum mode) {
  if (RefusedInsidePrimitive(ctx)) return false;
  if (CoreValidateIfPending(ctx)) {
    ctx.vertexProcs->ColorProc(ctx);
    ctx.immediate->glBegin(mode);
    return false;
  }
  if (mode > GL_POLYGON) {
    IcdSetGlError(GL_INVALID_ENUM);
    return false;
  }
  if (G1NeedsSoftware(ctx, mode)) {
    BeginInSoftware(ctx, mode);
    return false;
  }
  G1SetModeState(ctx, mode);
  if (IsLineMode(mode)) G1SetLineStippleMode(ctx, StippledKindOf(mode));

  ctx.validation->BeginMode = BeginState::kInsidePrimitive;
  ctx.staging->primitiveMode = mode;
  ctx.staging->G1TexRqBits = 0;
  G1(ctx).draw.continuesPrimitive = false;
  return true;
}

void G1ClosePrimitive(GlContext& ctx) {
  // What was marked while the primitive was open has been waiting for this.
  ctx.validation->BeginMode = ctx.validation->StateChangePending ? BeginState::kNeedsValidation : BeginState::kOutside;
  G1RestoreModeState(ctx);
}

// A value that is given outside a primitive is for the next glBegin to look at.
void G1SwitchImmediateToSoftware(GlContext& ctx) {
  if (!IsInsidePrimitive(ctx) || ctx.path->SoftwareTransformActive) return;
  const G1DrawState& draw = G1(ctx).draw;
  if (draw.fastPath) G1StageImmediateVertices(ctx);
  const GLenum mode = ctx.staging->primitiveMode;
  const uint32_t count = std::exchange(ctx.staging->vertexCount, 0);
  const CurrentAttributes latest = *ctx.current;

  G1ClosePrimitive(ctx);
  BeginInSoftware(ctx, mode);
  if (draw.continuesPrimitive) ctx.vertexBuffer->passFlags |= kBatchContinued;
  if (draw.continuesPrimitive && mode == GL_LINE_LOOP) Replay(ctx, kLoopStartSlot);
  for (uint32_t vertex = 0; vertex < count; ++vertex) Replay(ctx, vertex);
  MakeCurrent(ctx, latest);
}

}  // namespace zrv::gl
