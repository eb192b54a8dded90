// Derives RasterFlags, and on the way finds the texture that each unit samples.
#include <algorithm>

#include "opengl/base/texture_unit_counts.h"
#include "opengl/context/context.h"
#include "opengl/core/state/draw_buffers.h"
#include "opengl/kernel/drawable/drawable_buffer.h"
#include "opengl/state/ancillary_format.h"
#include "opengl/state/buffer_set.h"
#include "opengl/state/channel_format.h"
#include "opengl/state/color_buffer_state.h"
#include "opengl/state/color_enables.h"
#include "opengl/state/color_mode_format.h"
#include "opengl/state/draw_buffer_state.h"
#include "opengl/state/fog_enables.h"
#include "opengl/state/fragment_enables.h"
#include "opengl/state/fragment_input_enables.h"
#include "opengl/state/lighting_enables.h"
#include "opengl/state/lighting_state.h"
#include "opengl/state/picker_slots.h"
#include "opengl/state/pipeline_state.h"
#include "opengl/state/raster_enables.h"
#include "opengl/state/texture_bindings.h"
#include "opengl/state/texture_object.h"
#include "opengl/state/texture_unit_keys.h"
#include "opengl/state/unit_enable.h"
#include "opengl/state/unit_textures.h"
#include "opengl/state/vertex_program_enables.h"
#include "opengl/swrast/raster/offset.h"
#include "opengl/swrast/validation.h"
#include "opengl/texture/image/completeness.h"
#include "opengl/texture/object/binding.h"
#include "opengl/texture/object/unit_key.h"

namespace zrv::gl {
namespace {

// The flags that belong to a single texture unit. Entry 0 of RasterFlags holds those of unit 0
// next to the flags for the whole state, so SwResolveUnitTexture may clear no others.
constexpr uint32_t kUnitFlags = RASTER_TEXTURE | RASTER_PERSPECTIVE | RASTER_LOD;

// Pixels of this many bytes and more are not dithered.
constexpr int32_t kTrueColorBytes = 3;

constexpr uint32_t When(bool condition, uint32_t flags) { return condition ? flags : 0; }

// A logic operation takes the place of blending, so the blend flag is left out while one is on,
// even if blending is enabled. The index variant counts only where the colour mode has index bits.
uint32_t ColorBufferFlags(const GlContext& ctx) {
  const FragmentEnables& fragmentEnables = *ctx.fragmentEnables;
  const bool logicOp = fragmentEnables.Has(FragmentEnable::kColorLogicOp) ||
                       (fragmentEnables.Has(FragmentEnable::kIndexLogicOp) && ctx.colorModeFormat->indexBits > 0);
  // A masked alpha matters only if there is an alpha channel: with red, green and blue writable
  // and alpha masked, RASTER_COLOR_MASK is set for 8 alpha bits but not for 0.
  const bool hasAlpha = ctx.channelFormat->alphaBits > 0;
  const ColorMask& mask = ctx.colorBuffer->colorMask;
  // Dithering is judged by the front left buffer, and is off when there is none. A pixel of 2
  // bytes is dithered, one of 3 or 4 is not.
  const DrawableBuffer* front = ctx.buffers->frontLeft.buffer;

  return When(logicOp, RASTER_LOGIC_OP) |
         When(!logicOp && fragmentEnables.Has(FragmentEnable::kBlend), RASTER_BLEND | RASTER_ALPHA_NEEDED) |
         When(hasAlpha, RASTER_ALPHA_NEEDED) |
         When(!mask[kRed] || !mask[kGreen] || !mask[kBlue] || (hasAlpha && !mask[kAlpha]), RASTER_COLOR_MASK) |
         When(fragmentEnables.Has(FragmentEnable::kDither) && front && front->bytesPerPixel < kTrueColorBytes,
              RASTER_DITHER);
}

uint32_t TestFlags(const GlContext& ctx) {
  const FragmentEnables& fragmentEnables = *ctx.fragmentEnables;
  // An enabled test without a buffer behind it sets no flag, here for depth and below for stencil.
  const bool depth = fragmentEnables.Has(FragmentEnable::kDepthTest) && ctx.ancillaryFormat->hasDepth;
  // Depth values have a flag apart from the depth test, because a fragment program that reads its
  // position needs them even when nothing is tested.
  return When(fragmentEnables.Has(FragmentEnable::kAlphaTest), RASTER_ALPHA_TEST | RASTER_ALPHA_NEEDED) |
         When(depth, RASTER_DEPTH_TEST | RASTER_DEPTH_VALUES) |
         When(ctx.fragmentInputEnables->Has(FragmentInputEnable::kFragmentProgramPosition), RASTER_DEPTH_VALUES) |
         When(depth && SwPolygonOffsetApplies(ctx, RasterEnable::kPolygonOffsetFill), RASTER_OFFSET_CLAMP) |
         When(fragmentEnables.Has(FragmentEnable::kStencilTest) && ctx.ancillaryFormat->hasStencil,
              RASTER_STENCIL_TEST);
}

uint32_t PrimitiveFlags(const GlContext& ctx) {
  const LightingEnables& lightingEnables = *ctx.lightingEnables;
  const ColorEnables& colorEnables = *ctx.colorEnables;
  const FragmentInputEnables& fragmentInputEnables = *ctx.fragmentInputEnables;
  const VertexProgramEnables& vertexProgramEnables = *ctx.vertexProgramEnables;
  const RasterEnables& rasterEnables = *ctx.rasterEnables;
  const bool lit = lightingEnables.Has(LightingEnable::kLighting);
  const bool secondary = colorEnables.Has(ColorEnable::kColorSum) ||
                         fragmentInputEnables.Has(FragmentInputEnable::kCombinerSecondaryColor) ||
                         fragmentInputEnables.Has(FragmentInputEnable::kFragmentProgramSecondaryColor) ||
                         fragmentInputEnables.Has(FragmentInputEnable::kFragmentShaderInForce) ||
                         (lit && ctx.lighting->SeparateSpecular);
  // While vertex shading is on, the program's own two-side enable decides, and the lighting
  // state's setting is ignored. Both program enables must be set, whereas fixed lighting needs
  // lighting itself and its two-sided option.
  const bool twoSided = vertexProgramEnables.Has(VertexProgramEnable::kVertexShading)
                            ? vertexProgramEnables.flags.All(
                                  {VertexProgramEnable::kVertexProgram, VertexProgramEnable::kVertexProgramTwoSide})
                            : lit && ctx.lighting->TwoSidedLighting;
  return When(ctx.lighting->shadeModel == GL_SMOOTH, RASTER_SMOOTH_COLOR | RASTER_SMOOTH_SHADE) |
         When(rasterEnables.Has(RasterEnable::kCullFace), RASTER_CULL) |
         When(rasterEnables.Has(RasterEnable::kPolygonStipple), RASTER_STIPPLE) |
         When(rasterEnables.Has(RasterEnable::kLineStipple), RASTER_LINE_STIPPLE) | When(twoSided, RASTER_TWO_SIDED) |
         When(secondary, RASTER_SECONDARY_COLOR) | When(ctx.fogEnables->Has(FogEnable::kFixedFog), RASTER_FOG);
}

// True as soon as one buffer that is drawn to has memory and is not private. The bits of all draw
// buffers are merged first, so a buffer named twice is looked at once.
bool DrawsToSharedSurface(GlContext& ctx) {
  uint32_t buffers = 0;
  for (const GLenum resolved : ctx.drawBuffers->resolved) buffers |= CoreBuffersOf(ctx, resolved);
  for (; buffers; buffers &= buffers - 1) {
    // buffers & -buffers isolates the lowest bit, which the loop step then clears: 0b0101 gives
    // 0b0001, then 0b0100, then ends.
    const DrawableBuffer* buffer = CoreColorRecordOf(ctx, buffers & -buffers).buffer;
    if (buffer && !buffer->isPrivate) return true;
  }
  return false;
}

struct TargetRow {
  UnitEnable enable;
  TextureTarget target;
};

// The order is the rule, as the search stops at the first enabled row: with both the cube map and
// the 2D target enabled, the cube map is sampled.
constexpr std::array<TargetRow, 5> kTargetsByPriority{{{UnitEnable::kTextureCubeMap, kTextureCubeMap},
                                                       {UnitEnable::kTexture3D, kTexture3D},
                                                       {UnitEnable::kTextureRectangle, kTextureRectangle},
                                                       {UnitEnable::kTexture2D, kTexture2D},
                                                       {UnitEnable::kTexture1D, kTexture1D}}};

bool IsComplete(const GlContext& ctx, TextureObject& texture, uint32_t unit) {
  // The flags stored in the texture settle the common cases without a closer look. A complete base
  // level is enough when the texture does not use mipmaps.
  if (texture.mipmapComplete || (texture.baseComplete && !texture.UsesMipmaps())) return true;
  return texture.IsCubeMap() ? TexIsCubeMapComplete(ctx, texture, unit) : TexIsFaceComplete(ctx, texture, unit);
}

// An incomplete texture does not give way to one on a target of lower priority.
TextureObject* FindUnitTexture(const GlContext& ctx, uint32_t unit) {
  const auto row = std::ranges::find_if(
      kTargetsByPriority, [&](const TargetRow& each) { return TexEnabledTargets(ctx, unit).Has(each.enable); });
  if (row == kTargetsByPriority.end()) return nullptr;
  TextureObject* texture = ctx.textureBindings->boundTextures[unit][row->target];
  // Null stands alike for no enabled target, nothing bound and an incomplete texture, and the unit
  // then counts as untextured.
  return texture && IsComplete(ctx, *texture, unit) ? texture : nullptr;
}

}  // namespace

// Rebuilds everything from the current state, so it does not depend on earlier flags for entry 0.
void SwUpdateRasterFlags(GlContext& ctx) {
  ctx.pipeline->RasterFlags[0] = RASTER_RGBA | ColorBufferFlags(ctx) | TestFlags(ctx) | PrimitiveFlags(ctx) |
                                 When(DrawsToSharedSurface(ctx), RASTER_CLIP_TO_VISIBLE);
  // Must follow the assignment above, which overwrites entry 0 whole and with it the texture flags
  // of unit 0. This loop puts them back.
  for (uint32_t unit = 0; unit < ctx.textureUnitCounts->MaxTextureImageUnits; ++unit) SwResolveUnitTexture(ctx, unit);
  // Comes last, when the flags and the texture of each unit are up to date.
  ctx.pickers->SelectDrawBuffers(ctx);
}

// Clears the unit's flags and key bit before it sets them again, so it can also be called for one
// unit alone, and repeated without harm.
void SwResolveUnitTexture(GlContext& ctx, uint32_t unit) {
  TextureObject* texture = ctx.unitTextures->unitTexture[unit] = FindUnitTexture(ctx, unit);
  uint32_t& flags = ctx.pipeline->RasterFlags[unit];
  uint32_t& key = ctx.unitKeys->unitKeyA[unit];
  flags &= ~kUnitFlags;
  key &= ~kUnitKeyTextured;
  // The unit's texture has been set to null by now and its bits are cleared, so nothing of the
  // former texture is still marked as in use.
  if (!texture) return;

  flags |= RASTER_TEXTURE | RASTER_PERSPECTIVE | When(texture->UsesMipmaps(), RASTER_LOD);
  key |= kUnitKeyTextured;
  // Written only for a textured unit. Otherwise the key keeps the format class of an earlier
  // texture, so it means something only together with kUnitKeyTextured.
  unit_key_a::FormatClass::Set(key, texture->formatClass);
}

}  // namespace zrv::gl
