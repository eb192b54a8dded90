// The state hook that loads the first generation's three texture units.
#include "opengl/state/texture_units.h"
#include "opengl/layers/common/texture_words_of.h"
#include "opengl/layers/g1/state.h"
#include "opengl/layers/g1/state/hooks.h"
#include "opengl/layers/g1/texture/combine.h"
#include "opengl/state/texture_settings.h"
#include "opengl/state/texture_target.h"
#include "opengl/state/unit_textures.h"

namespace zrv::gl {
namespace {

using namespace g1;
using namespace texture_unit;

// The pointer is followed unchecked, so callers must pass a texture that has an image at its base
// level on its first face.
const TextureLevel& BaseImageOf(const TextureObject& texture) {
  return *texture.faceLevels[texture.FirstFace()][BaseLevelOf(texture)];
}

// Loads a unit's sampler words from the ones kept with the texture, then overwrites the fields
// that depend on the unit rather than the texture. The copy has to come first, or it would wipe
// out the LOD bias and the coordinate set.
void UpdateSampler(GlContext& ctx, uint32_t unit, const TextureObject& texture) {
  G1State& state = G1(ctx);
  TextureUnitShadow& shadow = state.shadow.units[unit];
  const TextureWords& words = WordsOf(texture);
  const TextureEnvRecord& env = ctx.textureUnits->units[unit].env;

  shadow.sampler = words.sampler;
  texture_filter::LodBias::Set(shadow.sampler.filter, env.lodBiasWord);
  // A one-dimensional image has a single row, and repeating it lets any t land on that row.
  if (texture.dimensions == 1) texture_filter::WrapT::Set(shadow.sampler.filter, WrapCode::kRepeat);
  texture_format::CoordinateSet::Set(shadow.sampler.format, unit);
  shadow.factor = env.envColorPacked;
  shadow.border = words.border;
  state.dirty |= TextureGroup(unit);

  if (texture.IsCubeMap()) {
    shadow.cubeSize = words.cubeSize;
    shadow.cubeFaces = words.cubeFaces;
    // Replaces the kW that G1UpdateTextureUnit stored just before, since a cube map is looked up
    // by a direction of three components.
    state.thirdCoordinate[unit] = kZ;
    state.dirty |= CubeGroup(unit);
  }
  if (texture.targetIndex == kTextureRectangle) {
    shadow.rectangle = words.rectangle;
    // This only adds the unit's bit, 2 for unit 1; G1UpdateTextureState empties the field before
    // the units are walked.
    state.shadow.coordinateMode |= coordinate_mode::Rectangles::Encode(1u << unit);
    state.dirty |= RectangleGroup(unit);
  }
}

void UpdateCombiner(GlContext& ctx, uint32_t unit, const TextureObject& texture) {
  const GLenum mode = ctx.textureUnits->units[unit].env.mode;
  const GLenum baseFormat = BaseImageOf(texture).baseFormat;
  if (mode == GL_COMBINE) {
    G1BuildCombineWords(ctx, unit, baseFormat);
  } else {
    G1(ctx).shadow.units[unit].combine = G1EnvironmentWords(mode, baseFormat, unit);
  }
}

// The last sampler steps through the slices of unit 0's texture, as if they were the columns of another.
void UpdateVolumeDepth(G1State& state, const TextureObject& texture) {
  // The factor and border are read from unit 0's shadow, so UpdateSampler must have run for unit 0
  // already.
  const TextureUnitShadow& volume = state.shadow.units[0];
  TextureUnitShadow& depth = state.shadow.units[kVolumeDepthUnit];
  depth.sampler = WordsOf(texture).sampler;
  // This sampler's S axis is the texture's R axis, so it takes the R wrap mode, and the depth
  // stands in for the width: 8 slices give a width log2 of 3.
  texture_filter::WrapS::Set(depth.sampler.filter, WordsOf(texture).wrapR);
  texture_format::WidthLog2::Set(depth.sampler.format, BaseImageOf(texture).depthLog2);
  texture_format::CoordinateSet::Set(depth.sampler.format, kVolumeDepthUnit);
  depth.factor = volume.factor;
  depth.border = volume.border;
  // The combiner bit stays off. The volume bit also makes G1UpdateTextureUnit leave this unit
  // alone when the loop reaches it.
  state.shadow.enables |= enables::VolumeTexture::kMask | enables::Sampler(kVolumeDepthUnit);
  state.dirty |= TextureGroup(kVolumeDepthUnit);
}

// The fast trilinear filter wants every sampler busy, so an idle one shadows unit 0 without being combined.
void RepeatFirstUnit(G1State& state, uint32_t unit) {
  const SamplerWords& first = state.shadow.units[0].sampler;
  // Members not named here go back to their defaults, so nothing of an earlier texture stays in
  // the sampler.
  state.shadow.units[unit].sampler = {.filter = first.filter, .address = first.address};
  state.shadow.enables |= enables::Sampler(unit);
  state.fastTrilinearUnits |= 1u << unit;
  state.dirty |= TextureGroup(unit);
}

// Units must be visited in ascending order, because later ones read the enables, the fast
// trilinear bit and the sampler words that unit 0 leaves behind.
void G1UpdateTextureUnit(GlContext& ctx, uint32_t unit) {
  G1State& state = G1(ctx);
  state.thirdCoordinate[unit] = kW;
  if (unit == kVolumeDepthUnit && enables::VolumeTexture::Get(state.shadow.enables)) return;

  const TextureObject* texture = ctx.unitTextures->unitTexture[unit];
  if (texture == nullptr) {
    // An idle unit 0 has not set its own bit, so nothing is repeated then.
    if (HasBit(state.fastTrilinearUnits, 0) && ctx.textureSettings->averageColors != 0) RepeatFirstUnit(state, unit);
    return;
  }
  state.shadow.enables |= enables::Sampler(unit) | enables::Combiner(unit);
  UpdateSampler(ctx, unit, *texture);
  UpdateCombiner(ctx, unit, *texture);
  // A bump stage on the last unit borrows the part of unit 0 that filters anisotropically.
  const TextureEnvRecord& env = ctx.textureUnits->units[unit].env;
  // Unit 0 was loaded earlier in the loop, so clearing its field here is not overwritten.
  if (unit == kTextureUnits - 1 && env.mode == GL_COMBINE && env.combineRgb == GL_BUMP_ENVMAP_ZRV) {
    texture_filter::Anisotropic::Set(state.shadow.units[0].sampler.filter, false);
  }
  // A volume sets no fast trilinear bit for its two samplers, which makes the final test in
  // G1UpdateTextureState fail.
  if (unit == 0 && texture->dimensions == 3) {
    UpdateVolumeDepth(state, *texture);
  } else if (texture->levelColorsAgree) {
    state.fastTrilinearUnits |= 1u << unit;
  }
}

}  // namespace

void G1UpdateTextureState(GlContext& ctx) {
  using namespace enables;
  G1State& state = G1(ctx);
  RegisterShadow& shadow = state.shadow;
  // The units only turn bits on, so whatever the previous textures enabled has to go first.
  SetBits(shadow.enables, Samplers::kMask | Combiners::kMask | Bump::kMask | VolumeTexture::kMask, false);
  coordinate_mode::Rectangles::Set(shadow.coordinateMode, 0);
  state.fastTrilinearUnits = 0;
  for (uint32_t unit = 0; unit < kTextureUnits; ++unit) G1UpdateTextureUnit(ctx, unit);

  // Every enabled sampler must qualify: with samplers 0 and 1 on (3) and only unit 0 agreeing (1),
  // the word becomes 0.
  const bool allAgree = HasAllBits(state.fastTrilinearUnits, Samplers::Get(shadow.enables));
  shadow.fastTrilinear = allAgree ? ctx.textureSettings->averageColors : 0;
  state.dirty |= RegisterGroup::kFastTrilinear;
}

}  // namespace zrv::gl
