// Derives RasterFlags, and on the way finds the texture that each unit samples.
#include <algorithm>

#include "opengl/base/implementation_limits.h"
#include "opengl/base/limits.h"
#include "opengl/context/context.h"
#include "opengl/core/state/draw_buffers.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/state/buffer_record.h"
#include "opengl/state/enable_state.h"
#include "opengl/state/fragment_state.h"
#include "opengl/state/lighting_state.h"
#include "opengl/state/picker_slots.h"
#include "opengl/state/pipeline_state.h"
#include "opengl/state/texture_state.h"
#include "opengl/swrast/raster/offset.h"
#include "opengl/swrast/validation.h"
#include "opengl/texture/image/completeness.h"
#include "opengl/texture/object/binding.h"
#include "opengl/texture/object/unit_key.h"

namespace zrv::gl {
namespace {

constexpr uint32_t kUnitFlags = RASTER_TEXTURE | RASTER_PERSPECTIVE | RASTER_LOD;

// Pixels of this many bytes and more are not dithered.
constexpr int32_t kTrueColorBytes = 3;

constexpr uint32_t When(bool condition, uint32_t flags) { return condition ? flags : 0; }

uint32_t ColorBufferFlags(const GlContext& ctx) {
  const EnableState& enables = *ctx.enables;
  const bool logicOp =
      enables.Has(Enable::kColorLogicOp) || (enables.Has(Enable::kIndexLogicOp) && ctx.format->indexBits > 0);
  const bool hasAlpha = ctx.format->alphaBits > 0;
  const ColorMask& mask = ctx.colorBuffer->colorMask;
  const DrawableBuffer* front = ctx.buffers->frontLeft.buffer;

  return When(logicOp, RASTER_LOGIC_OP) |
         When(!logicOp && enables.Has(Enable::kBlend), RASTER_BLEND | RASTER_ALPHA_NEEDED) |
         When(hasAlpha, RASTER_ALPHA_NEEDED) |
         When(!mask[kRed] || !mask[kGreen] || !mask[kBlue] || (hasAlpha && !mask[kAlpha]), RASTER_COLOR_MASK) |
         When(enables.Has(Enable::kDither) && front && front->bytesPerPixel < kTrueColorBytes, RASTER_DITHER);
}

uint32_t TestFlags(const GlContext& ctx) {
  const EnableState& enables = *ctx.enables;
  const bool depth = enables.Has(Enable::kDepthTest) && ctx.format->hasDepth;
  return When(enables.Has(Enable::kAlphaTest), RASTER_ALPHA_TEST | RASTER_ALPHA_NEEDED) |
         When(depth, RASTER_DEPTH_TEST | RASTER_DEPTH_VALUES) |
         When(enables.Has(Enable2::kFragmentProgramPosition), RASTER_DEPTH_VALUES) |
         When(depth && SwPolygonOffsetApplies(ctx, Enable::kPolygonOffsetFill), RASTER_OFFSET_CLAMP) |
         When(enables.Has(Enable::kStencilTest) && ctx.format->hasStencil, RASTER_STENCIL_TEST);
}

uint32_t PrimitiveFlags(const GlContext& ctx) {
  const EnableState& enables = *ctx.enables;
  const bool lit = enables.Has(Enable::kLighting);
  const bool secondary = enables.Has(Enable::kColorSum) || enables.Has(Enable2::kCombinerSecondaryColor) ||
                         enables.Has(Enable2::kFragmentProgramSecondaryColor) ||
                         enables.Has(Enable2::kFragmentShaderInForce) || (lit && ctx.lighting->SeparateSpecular);
  const bool twoSided = enables.Has(Enable2::kVertexShading)
                            ? enables.EnableFlags2.All({Enable2::kVertexProgram, Enable2::kVertexProgramTwoSide})
                            : lit && ctx.lighting->TwoSidedLighting;
  return When(ctx.lighting->shadeModel == GL_SMOOTH, RASTER_SMOOTH_COLOR | RASTER_SMOOTH_SHADE) |
         When(enables.Has(Enable::kCullFace), RASTER_CULL) |
         When(enables.Has(Enable::kPolygonStipple), RASTER_STIPPLE) |
         When(enables.Has(Enable::kLineStipple), RASTER_LINE_STIPPLE) | When(twoSided, RASTER_TWO_SIDED) |
         When(secondary, RASTER_SECONDARY_COLOR) | When(enables.Has(Enable::kFixedFog), RASTER_FOG);
}

bool DrawsToSharedSurface(GlContext& ctx) {
  uint32_t buffers = 0;
  for (const GLenum resolved : ctx.drawBuffers->resolved) buffers |= CoreBuffersOf(ctx, resolved);
  for (; buffers; buffers &= buffers - 1) {
    const DrawableBuffer* buffer = CoreColorRecordOf(ctx, buffers & -buffers).buffer;
    if (buffer && !buffer->isPrivate) return true;
  }
  return false;
}

struct TargetRow {
  UnitEnable enable;
  TextureTarget target;
};

constexpr std::array<TargetRow, 5> kTargetsByPriority{{{UnitEnable::kTextureCubeMap, kTextureCubeMap},
                                                       {UnitEnable::kTexture3D, kTexture3D},
                                                       {UnitEnable::kTextureRectangle, kTextureRectangle},
                                                       {UnitEnable::kTexture2D, kTexture2D},
                                                       {UnitEnable::kTexture1D, kTexture1D}}};

bool IsComplete(const GlContext& ctx, TextureObject& texture, uint32_t unit) {
  if (texture.mipmapComplete || (texture.baseComplete && !texture.UsesMipmaps())) return true;
  return texture.IsCubeMap() ? TexIsCubeMapComplete(ctx, texture, unit) : TexIsFaceComplete(ctx, texture, unit);
}

// An incomplete texture does not give way to one on a target of lower priority.
TextureObject* FindUnitTexture(const GlContext& ctx, uint32_t unit) {
  const auto row = std::ranges::find_if(
      kTargetsByPriority, [&](const TargetRow& each) { return TexEnabledTargets(ctx, unit).Has(each.enable); });
  if (row == kTargetsByPriority.end()) return nullptr;
  TextureObject* texture = ctx.texture->boundTextures[unit][row->target];
  return texture && IsComplete(ctx, *texture, unit) ? texture : nullptr;
}

}  // namespace

void SwUpdateRasterFlags(GlContext& ctx) {
  ctx.pipeline->RasterFlags[0] = RASTER_RGBA | ColorBufferFlags(ctx) | TestFlags(ctx) | PrimitiveFlags(ctx) |
                                 When(DrawsToSharedSurface(ctx), RASTER_CLIP_TO_VISIBLE);
  for (uint32_t unit = 0; unit < ctx.limits->MaxTextureImageUnits; ++unit) SwResolveUnitTexture(ctx, unit);
  ctx.pickers->SelectDrawBuffers(ctx);
}

void SwResolveUnitTexture(GlContext& ctx, uint32_t unit) {
  TextureObject* texture = ctx.texture->unitTexture[unit] = FindUnitTexture(ctx, unit);
  uint32_t& flags = ctx.pipeline->RasterFlags[unit];
  uint32_t& key = ctx.texture->unitKeyA[unit];
  flags &= ~kUnitFlags;
  key &= ~kUnitKeyTextured;
  if (!texture) return;

  flags |= RASTER_TEXTURE | RASTER_PERSPECTIVE | When(texture->UsesMipmaps(), RASTER_LOD);
  key |= kUnitKeyTextured;
  unit_key_a::FormatClass::Set(key, texture->formatClass);
}

}  // namespace zrv::gl
