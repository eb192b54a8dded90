// The GL_TEXTURE_BIT attribute group: bindings, the parameters of the bound objects, environments and generation.
#include "opengl/texture/object/attrib_textures.h"

#include "opengl/base/call_if_set.h"
#include "opengl/base/coord_unit_counts.h"
#include "opengl/base/texture_unit_counts.h"
#include "opengl/context/context.h"
#include "opengl/context/part_marks.h"
#include "opengl/context/state_change.h"
#include "opengl/core/state/attrib_groups.h"
#include "opengl/core/transform/stacks.h"
#include "opengl/state/active_texture.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/dirty_bit_b.h"
#include "opengl/state/fragment_input_enables.h"
#include "opengl/state/layer_texture_slots.h"
#include "opengl/state/shared_section.h"
#include "opengl/state/texture_bindings.h"
#include "opengl/state/texture_enables.h"
#include "opengl/state/texture_unit_keys.h"
#include "opengl/state/texture_units.h"
#include "opengl/state/transform_state.h"
#include "opengl/texture/object/binding.h"
#include "opengl/texture/object/levels.h"

namespace zrv::gl {
namespace {

// Passes on every parameter, changed or not, and skips hooks that the layer has not set.
// ApplyTextureParameters comes last, when the layer has been given all the values.
void PassParametersToLayer(GlContext& ctx, TextureObject& texture) {
  CallIfSet(ctx.layerTextures->SetTextureMinFilter, ctx, texture, texture.minFilter);
  CallIfSet(ctx.layerTextures->SetTextureMagFilter, ctx, texture, texture.magFilter);
  CallIfSet(ctx.layerTextures->SetTextureWrapS, ctx, texture, texture.wrapS);
  CallIfSet(ctx.layerTextures->SetTextureWrapT, ctx, texture, texture.wrapT);
  CallIfSet(ctx.layerTextures->SetTextureWrapR, ctx, texture, texture.wrapR);
  CallIfSet(ctx.layerTextures->SetTextureBorderColor, ctx, texture, texture.borderColorPacked);
  CallIfSet(ctx.layerTextures->ApplyTextureParameters, ctx, texture);
}

void RestoreParameters(GlContext& ctx, TextureObject& texture, const TextureParameters& saved) {
  // Has to be worked out before the assignment below, which makes both sides equal.
  const bool levelsChange = texture.baseLevel != saved.baseLevel || texture.maxLevel != saved.maxLevel;
  // Called while the object still holds its old level range, and only if the texture has video
  // memory in use.
  if (levelsChange && texture.memory && texture.memory->inUse != TEXMEM_NONE) texture.levelRangeProc(ctx, texture);

  // Assigns just the parameter base of the object; its images and video memory stay.
  static_cast<TextureParameters&>(texture) = saved;
  TexDeriveFormatClass(texture);
  // Completeness was judged for the old range of levels.
  if (levelsChange) texture.ForgetCompleteness();
  if (levelsChange) CallIfSet(ctx.layerTextures->SetTextureLevelRange, ctx, texture);
  PassParametersToLayer(ctx, texture);
}

void RestoreBindings(GlContext& ctx, uint32_t unit, const SavedTextures& saved) {
  // Binding acts on the active unit. RestoreTextures puts the saved unit back once its loop is
  // done.
  ctx.activeTexture->ActiveTextureUnit = unit;
  for (uint32_t target = 0; target < kTextureTargetCount; ++target) {
    const TextureParameters& parameters = saved.targets[unit][target];
    // A reference to the slot, not a copy of the pointer: after TexBindTexture it shows the newly
    // bound object, which the name check below relies on.
    TextureObject* const& bound = ctx.textureBindings->boundTextures[unit][target];
    if (!bound) continue;
    if (bound->name != parameters.name) TexBindTexture(ctx, static_cast<TextureTarget>(target), parameters.name);
    // The bind fails when the name has since been given to a texture of another kind.
    if (bound->name == parameters.name) RestoreParameters(ctx, *bound, parameters);
  }
}

// The key words hold the environment a second time, next to bits that belong to the texture being sampled.
void RestoreEnvironment(GlContext& ctx, uint32_t unit, const SavedTextures& saved) {
  constexpr uint32_t kOfTexture = kUnitKeyTextured | kUnitKeyFormatClass;
  TextureUnitKeys& keys = *ctx.unitKeys;
  ctx.textureUnits->units[unit] = saved.units[unit];
  // The masked bits describe the texture bound now, which need not be the saved one, so they stay,
  // and the rest comes from the entry. With a mask of 0x3, current 0x12 and saved 0x41 give 0x42.
  keys.unitKeyA[unit] = (keys.unitKeyA[unit] & kOfTexture) | (saved.unitKeyA[unit] & ~kOfTexture);
  keys.unitKeyB[unit] = saved.unitKeyB[unit];
  // A second copy of coordReplace, one bit per unit, which must follow the restored environment.
  SetBits(keys.PointCoordReplaceMask, 1u << unit, saved.units[unit].env.coordReplace);
}

// Reads entry.enables, which SaveTextures does not fill, so the push must have saved the enables
// as well.
void RestoreUnitEnables(GlContext& ctx, const SavedEnables& saved) {
  TextureEnables& textureEnables = *ctx.textureEnables;
  FragmentInputEnables& fragmentInputEnables = *ctx.fragmentInputEnables;
  textureEnables.TexCoordUnitEnables = saved.texture.TexCoordUnitEnables;
  textureEnables.TexImageUnitEnables = saved.texture.TexImageUnitEnables;

  const bool readsSecondaryColor = saved.fragmentInput.Has(FragmentInputEnable::kCombinerSecondaryColor);
  // Lighting is marked dirty only if the secondary colour flag really flips; the other fragment
  // input flags are left alone.
  if (fragmentInputEnables.Has(FragmentInputEnable::kCombinerSecondaryColor) == readsSecondaryColor) return;
  fragmentInputEnables.flags.Set(FragmentInputEnable::kCombinerSecondaryColor, readsSecondaryColor);
  CoreMarkDirty(ctx, DirtyBitA::kLighting);
}

}  // namespace

void SaveTextures(GlContext& ctx, AttribEntry& entry) {
  const TextureUnits& units = *ctx.textureUnits;
  SavedTextures& saved = entry.textures;
  saved.activeUnit = ctx.activeTexture->ActiveTextureUnit;
  saved.matrixUnit = ctx.transform->TextureMatrixUnit;
  // Stored with the entry, so that the restore walks exactly the units that were saved.
  saved.imageUnits = ctx.textureUnitCounts->MaxTextureImageUnits;
  saved.unitKeyA = ctx.unitKeys->unitKeyA;
  saved.unitKeyB = ctx.unitKeys->unitKeyB;

  for (uint32_t unit = 0; unit < saved.imageUnits; ++unit) {
    saved.units[unit] = units.units[unit];
    for (uint32_t target = 0; target < kTextureTargetCount; ++target) {
      const TextureObject* bound = ctx.textureBindings->boundTextures[unit][target];
      // Copies the parameters by value, name included, and keeps no pointer to the object; the
      // restore finds the texture again by name. An empty slot is saved as default parameters.
      saved.targets[unit][target] = bound ? TextureParameters(*bound) : TextureParameters{};
    }
  }
}

void RestoreTextures(GlContext& ctx, const AttribEntry& entry) {
  const SavedTextures& saved = entry.textures;
  // Runs from the last saved unit down to 0, and not at all for a count of 0. The test comes
  // before the decrement because an unsigned unit can't fall below zero.
  for (uint32_t unit = saved.imageUnits; unit-- > 0;) {
    RestoreBindings(ctx, unit, saved);
    // Follows the bindings, so that the key bits it preserves are those of the restored texture.
    RestoreEnvironment(ctx, unit, saved);
    CallIfSet(ctx.layerTextures->SetTextureLodBias, ctx, ctx.textureUnits->units[unit].env);
  }
  RestoreUnitEnables(ctx, entry.enables);
  // Undoes the unit changes that RestoreBindings made.
  ctx.activeTexture->ActiveTextureUnit = saved.activeUnit;
  ctx.transform->TextureMatrixUnit = saved.matrixUnit;
  // The matrix stack depends on the texture matrix unit, so it is selected after that has been
  // restored.
  CoreSelectMatrixStack(ctx);

  // Nothing above records which units differ, so all of them are marked. Generation is marked by
  // coordinate units, which have a count of their own.
  CoreMarkTextureUnitsEdited(ctx, LowBits(ctx.textureUnitCounts->MaxActiveTextureUnits));
  CoreMarkTextureUnitsChanged(ctx, LowBits(ctx.textureUnitCounts->MaxActiveTextureUnits));
  CoreMarkTexGenUnits(ctx, LowBits(ctx.coordUnitCounts->MaxTextureCoordUnits));
  CoreMarkDirty(ctx, DirtyBitB::kTextureEnv);
}

}  // namespace zrv::gl
