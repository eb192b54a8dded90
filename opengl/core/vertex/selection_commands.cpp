// The commands that choose the texture unit, vertex stream or number of vertex units that later commands work with.
#include "common/numeric.h"
#include "opengl/base/coord_unit_counts.h"
#include "opengl/base/current_context.h"
#include "opengl/base/texture_unit_counts.h"
#include "opengl/base/vertex_unit_counts.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/primitive_check.h"
#include "opengl/context/state_change.h"
#include "opengl/core/vertex/entries.h"
#include "opengl/core/vertex/selectors.h"
#include "opengl/state/active_texture.h"
#include "opengl/state/array_state.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/dirty_bit_c.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/feature_state.h"
#include "opengl/state/lighting_enables.h"
#include "opengl/state/texture_units.h"
#include "opengl/state/transform_state.h"
#include "opengl/state/vertex_blend_state.h"
#include "opengl/state/vertex_enables.h"

namespace zrv::gl {
namespace {

// The matrix stack follows the unit only while the matrix mode is GL_TEXTURE. A unit without
// texture coordinates has no stack of its own; choosing one is remembered, but the current stack
// stays as it was.
void SelectTextureMatrixUnit(GlContext& ctx, uint32_t unit) {
  TransformState& transform = *ctx.transform;
  transform.TextureMatrixUnit = unit;
  if (transform.MatrixMode == GL_TEXTURE && unit < ctx.coordUnitCounts->MaxTextureCoordUnits) {
    transform.CurrentMatrixStack = &transform.TextureStacks[unit];
  }
}

// Selects the unit for texture state and for texture matrices at once; the two SGIS commands below
// each do one half. The limit here is that of the active units, so the matrix half checks the
// coordinate units itself.
void CoreActiveTextureARB(GLenum target) {
  GlContext& ctx = CurrentContext();
  const auto unit = DecodeTextureUnit(target, ctx.textureUnitCounts->MaxActiveTextureUnits);
  if (!unit) return;
  ctx.activeTexture->ActiveTextureUnit = *unit;
  // This limit only grows here: choosing unit 2 raises it to at least 3, and going back to unit 0
  // does not lower it.
  ctx.features->EnabledUnitLimit = std::max(ctx.features->EnabledUnitLimit, *unit + 1);
  SelectTextureMatrixUnit(ctx, *unit);
}

void CoreSelectTextureSGIS(GLenum target) {
  GlContext& ctx = CurrentContext();
  if (const auto unit = DecodeTextureUnit(target, ctx.textureUnitCounts->MaxActiveTextureUnits)) {
    ctx.activeTexture->ActiveTextureUnit = *unit;
  }
}

// Decoded against the coordinate units, so a unit accepted here always has a matrix stack.
void CoreSelectTextureTransformSGIS(GLenum target) {
  GlContext& ctx = CurrentContext();
  if (const auto unit = DecodeTextureUnit(target, ctx.coordUnitCounts->MaxTextureCoordUnits))
    SelectTextureMatrixUnit(ctx, *unit);
}

// Affects only the arrays; the unit that glActiveTextureARB selects is separate.
void CoreClientActiveTextureARB(GLenum target) {
  GlContext& ctx = CurrentContext();
  if (const auto unit = DecodeTextureUnit(target, ctx.coordUnitCounts->MaxTextureCoordUnits)) {
    ctx.arrays->ClientActiveTexture = *unit;
  }
}

void CoreClientActiveVertexStreamZRV(GLenum target) {
  GlContext& ctx = CurrentContext();
  if (const auto stream = DecodeVertexStream(target, ctx.vertexUnitCounts->MaxVertexStreams)) {
    ctx.arrays->ClientActiveVertexStream = *stream;
  }
}

void CoreVertexBlendEnviZRV(GLenum name, GLint value) {
  GlContext& ctx = CurrentContext();
  if (name != GL_VERTEX_SOURCE_ZRV) return IcdSetGlError(GL_INVALID_ENUM);
  const auto stream = DecodeVertexStream(value, ctx.vertexUnitCounts->MaxVertexStreams);
  // A bad stream has already recorded its error while being decoded. Storing the stream that is
  // already there ends here too, and dirties nothing.
  if (!stream || !StoreIfChanged(ctx.vertexBlend->VertexSources[ctx.vertexBlend->VertexSourceUnit], *stream)) return;
  // A unit's stream decides the road, the engine's blend control and the vertices it is given, as the blend enable
  // does.
  CoreMarkDirty(ctx, DirtyBitA::kVertexBlend);
  // Lighting needs marking only while it is enabled.
  if (ctx.lightingEnables->Has(LightingEnable::kLighting)) CoreMarkDirty(ctx, DirtyBitA::kLighting);
  CoreMarkDirty(ctx, DirtyBitA::kGeneral);
}

// Saturating keeps a float beyond the range of GLint defined; it ends as an enumerant that the
// integer form judges.
void CoreVertexBlendEnvfZRV(GLenum name, GLfloat value) { CoreVertexBlendEnviZRV(name, SaturatingCast<GLint>(value)); }

void CoreVertexBlendARB(GLint count) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  // A negative count becomes a huge unsigned one, so the comparison below refuses it together with
  // those above the limit.
  const auto units = static_cast<uint32_t>(count);
  if (units > ctx.vertexUnitCounts->MaxVertexUnits) return IcdSetGlError(GL_INVALID_VALUE);

  // One bit for each unit that takes part: a count of 3 gives the mask 7, and 0 gives none.
  ctx.vertexEnables->VertexUnitMask = LowBits(units);
  // The store comes first, so the count is kept whether or not weights are enabled. The vertex
  // format depends on it only when a weight array supplies the weights.
  if (StoreIfChanged(ctx.vertexBlend->VertexUnitCount, units) && ctx.vertexEnables->Has(VertexEnable::kWeightArray)) {
    ctx.arrays->VertexFormatChanged = true;
  }
  if (ctx.lightingEnables->Has(LightingEnable::kLighting))
    CoreMarkDirty(ctx, DirtyBitA::kLighting, DirtyBitA::kVertexBlend);
  // The combined matrices of units that did not take part so far are out of date.
  CoreMarkDirty(ctx, DirtyBitA::kGeneral, DirtyBitC::kModelview);
}

}  // namespace

void InstallSelectionEntries(DispatchTable& table) {
  table.glActiveTextureARB = CoreActiveTextureARB;
  table.glSelectTextureSGIS = CoreSelectTextureSGIS;
  table.glSelectTextureTransformSGIS = CoreSelectTextureTransformSGIS;
  table.glClientActiveTextureARB = CoreClientActiveTextureARB;
  table.glClientActiveVertexStreamZRV = CoreClientActiveVertexStreamZRV;
  table.glVertexBlendEnviZRV = CoreVertexBlendEnviZRV;
  table.glVertexBlendEnvfZRV = CoreVertexBlendEnvfZRV;
  table.glVertexBlendARB = CoreVertexBlendARB;
}

}  // namespace zrv::gl
