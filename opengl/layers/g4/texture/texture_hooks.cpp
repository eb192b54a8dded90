/*
 * Carries the context's texture state into the state set that its later draws commit. One entry
 * point walks the texture units, writes each bound texture's sampling words or switches the unit
 * off, and then has the pixel program chosen. The other loads the texture environment colours as
 * pixel constants, and does so only while fragment shading is off. Both write to the same set in
 * the context's fourth-generation state, so that set must exist before either runs.
 */
#include "opengl/layers/g4/texture/texture_hooks.h"

#include <algorithm>

#include "opengl/context/context.h"
#include "opengl/layers/g4/g4_context.h"
#include "opengl/layers/g4/programs/pixel_programs.h"
#include "opengl/layers/g4/registers.h"
#include "opengl/layers/g4/state/state_words.h"
#include "opengl/layers/g4/texture/textures.h"
#include "opengl/lwp/library/state_layout.h"
#include "opengl/state/color_scaling.h"
#include "opengl/state/feature_state.h"
#include "opengl/state/fragment_program_enables.h"
#include "opengl/state/texture_enables.h"
#include "opengl/state/texture_object.h"
#include "opengl/state/texture_units.h"
#include "opengl/state/unit_textures.h"

namespace zrv::gl {
namespace {

using namespace g4;

constexpr uint32_t kWordUnits = 16;  // Units that have words in a set.
constexpr uint32_t kEnvironmentUnits = 8;

void WriteUnit(LwpStateSet& set, uint32_t unit, const TextureObject* texture) {
  const uint32_t w = lwp_word::TextureUnit(unit);
  // A unit with nothing to sample has only its enable word cleared. Its other words keep their old
  // values until a texture with layer data rewrites them.
  if (texture == nullptr || texture->layerData == nullptr) {
    G4SetStateWord(set, w + lwp_unit_word::kEnable, 0);
    return;
  }
  const G4TextureData& data = G4TextureDataOf(*texture);
  // Both ends are clamped to the last level slot, so the per-level arrays below are never read
  // past their end. The next level is base + 1 where the span reaches it, otherwise the base
  // itself: base 2 with span 3 gives next 3, while base 2 with span 0 gives next 2.
  const uint32_t base = std::min<uint32_t>(data.baseLevel, kTextureLevels - 1);
  const uint32_t last = std::min<uint32_t>(base + data.levelSpan, kTextureLevels - 1);
  const uint32_t next = base < last ? base + 1 : last;
  G4SetStateWord(set, w + lwp_unit_word::kEnable, 1);
  // The order matters: the loop stores these in consecutive words from kFilters.
  const std::array<uint32_t, 4> filters{data.magFilter, data.minFilter, data.mipFilter, data.anisotropy};
  for (uint32_t i = 0; i < filters.size(); ++i) G4SetStateWord(set, w + lwp_unit_word::kFilters + i, filters[i]);
  G4SetStateWord(set, w + lwp_unit_word::kLevelSpan, data.levelSpan);
  G4SetStateWord(set, w + lwp_unit_word::kBaseLevel, data.baseLevel);
  G4SetStateWord(set, w + lwp_unit_word::kFormat, data.format);
  G4SetStateWord(set, w + lwp_unit_word::kAddress, data.levelAddress[base]);
  G4SetStateWord(set, w + lwp_unit_word::kNextAddress, data.levelAddress[next]);
  G4SetStateWord(set, w + lwp_unit_word::kPitch, data.levelPitchBytes[base]);
  G4SetStateWord(set, w + lwp_unit_word::kWidth, data.levelWidth[base]);
  G4SetStateWord(set, w + lwp_unit_word::kHeight, data.levelHeight[base]);
  G4SetStateWord(set, w + lwp_unit_word::kDimension, data.dimension);
  G4SetStateWord(set, w + lwp_unit_word::kTiled, g4::texture_tiling::UnitWord::Get(data.tiled));
  G4SetStateWord(set, w + lwp_unit_word::kNonPowerOfTwo, data.nonPowerOfTwo);
  for (uint32_t axis = 0; axis < data.wrap.size(); ++axis) {
    G4SetStateWord(set, w + lwp_unit_word::kWrap + axis, static_cast<uint32_t>(data.wrap[axis]));
  }
  // The sampler itself clamps to transparent black or to white; the library's programs make any other border
  // colour from these words.
  for (uint32_t channel = 0; channel < 4; ++channel) {
    G4SetStateFloat(set, w + lwp_unit_word::kBorderColor + channel, texture->borderColor[channel]);
  }
}

}  // namespace

// The unit words of every unit, then the pixel program that samples them.
void G4UpdateTextureState(GlContext& ctx) {
  LwpStateSet& set = *G4(ctx).stateSet;
  const UnitTextures& texture = *ctx.unitTextures;
  // Empty units are visited too, since that is what switches off a unit whose texture has gone.
  for (uint32_t unit = 0; unit < kWordUnits; ++unit) WriteUnit(set, unit, texture.unitTexture[unit]);
  G4SelectPixelProgram(ctx);
}

// The colours as GL gave them; the context keeps them in frame-buffer units.
void G4UpdateTextureEnvState(GlContext& ctx) {
  if (ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentShading)) return;
  G4ContextState& state = G4(ctx);
  const uint32_t units = std::min<uint32_t>(ctx.features->EnabledUnitLimit, kEnvironmentUnits);
  for (uint32_t unit = 0; unit < units; ++unit) {
    // A skipped unit's constant keeps its previous value.
    if (ctx.textureEnables->TexImageUnitEnables[unit].Empty()) continue;
    const Color& color = ctx.textureUnits->units[unit].env.envColor;
    Vec4 constant{};
    for (uint32_t channel = 0; channel < 4; ++channel) {
      // With an inverse scale of 1/255, a stored 51 becomes 0.2.
      constant[channel] = color[channel] * ctx.scaling->inverseBufferScale[channel];
    }
    // The unit number doubles as the constant's index, one four-channel vector for each unit.
    KifLwpSetConstants(state.lwpClient, state.stateSet, unit, kLwpPixelBank, &constant, 1);
  }
}

}  // namespace zrv::gl
