/*
 * Judges whether the level arrays of a texture can be sampled, and leaves the result in flags on
 * the object. Both entry points hand AreFacesComplete a span of faces, one for a plain texture and
 * the sides for a cube map. It compares the base levels with each other first and walks the
 * smaller levels only if the filter uses them. The answer depends on the unit's environment mode,
 * so it holds for the unit asked about.
 */
#include "opengl/texture/image/completeness.h"

#include <cstdlib>

#include "opengl/context/context.h"
#include "opengl/state/color_mode_format.h"
#include "opengl/state/texture_units.h"
#include "opengl/texture/object/levels.h"

namespace zrv::gl {
namespace {

bool SuitsEnvironment(const GlContext& ctx, const TextureLevel& base, uint32_t unit) {
  switch (ctx.textureUnits->units[unit].env.mode) {
    case GL_DECAL: return ctx.colorModeFormat->rgba && (base.baseFormat == GL_RGB || base.baseFormat == GL_RGBA);
    case GL_MODULATE:
    case GL_BLEND:
    case GL_COMBINE: return ctx.colorModeFormat->rgba;
    default: return true;
  }
}

bool Matches(const TextureLevel& level, const LevelShape& shape, const TextureLevel& base) {
  // One internal format can come out as two texel formats, for clients' pixels of different types.
  return LevelShape::Of(level) == shape && level.internalFormat == base.internalFormat &&
         level.texelCode == base.texelCode;
}

// Alpha is allowed twice the difference.
bool AveragesAgree(const TextureLevel& level, const TextureLevel& previous, int toleranceLog2) {
  if (!level.averageValid) return false;
  for (size_t i = 0; i < level.averageColor.size(); ++i) {
    // The shift leaves zero for differences below a power of two. At a tolerance of 3 a colour
    // channel may differ by 7 but not 8, and alpha by 15 but not 16.
    if (std::abs(level.averageColor[i] - previous.averageColor[i]) >> (toleranceLog2 + (i == kAlpha))) return false;
  }
  return true;
}

bool HasWholeChain(TextureObject& texture, TextureLevel* const* levels) {
  constexpr int kFirstToleranceLog2 = 3;
  const TextureLevel& base = *levels[texture.baseLevel];
  LevelShape shape = LevelShape::Of(base);
  // The chain ends at maxLevel or at the shape that halving no longer changes, whichever comes
  // first.
  for (int index = texture.baseLevel + 1; index <= texture.maxLevel && shape != shape.Halved(); ++index) {
    shape = shape.Halved();
    if (!Matches(*levels[index], shape, base)) return false;
    // The tolerance doubles with each level: differences below 8 at the first level after the
    // base, then below 16, then below 32. Disagreement only clears levelColorsAgree; the chain
    // still counts as whole.
    const int toleranceLog2 = kFirstToleranceLog2 + index - texture.baseLevel - 1;
    if (!AveragesAgree(*levels[index], *levels[index - 1], toleranceLog2)) texture.levelColorsAgree = false;
  }
  return true;
}

bool AreFacesComplete(const GlContext& ctx, TextureObject& texture, std::span<TextureLevel** const> faces,
                      uint32_t unit) {
  texture.ForgetCompleteness();
  // Has to come before the base level is looked up, as baseLevel indexes the array.
  if (texture.baseLevel >= texture.levelSlots) return false;
  const TextureLevel& base = *faces.front()[texture.baseLevel];
  if (!base.image || !SuitsEnvironment(ctx, base, unit)) return false;
  for (TextureLevel* const* levels : faces) {
    if (!Matches(*levels[texture.baseLevel], LevelShape::Of(base), base)) return false;
  }
  if (texture.maxLevel < texture.baseLevel) return false;

  // Set before the chains are walked, because HasWholeChain only ever clears levelColorsAgree. A
  // broken chain returns false but leaves baseComplete true.
  texture.baseComplete = texture.levelColorsAgree = true;
  if (!texture.UsesMipmaps()) return true;
  texture.mipmapComplete =
      std::ranges::all_of(faces, [&](TextureLevel* const* levels) { return HasWholeChain(texture, levels); });
  return texture.mipmapComplete;
}

}  // namespace

bool TexIsFaceComplete(const GlContext& ctx, TextureObject& texture, uint32_t unit) {
  return AreFacesComplete(ctx, texture, {&texture.levels, 1}, unit);
}

bool TexIsCubeMapComplete(const GlContext& ctx, TextureObject& texture, uint32_t unit) {
  // The layers take the size of a cube map from its current level array, which therefore has to be a face's.
  texture.levels = texture.faceLevels.back();
  // The first entry of faceLevels is not one of the cube's sides and is skipped.
  return AreFacesComplete(ctx, texture, std::span(texture.faceLevels).subspan(1), unit);
}

}  // namespace zrv::gl
