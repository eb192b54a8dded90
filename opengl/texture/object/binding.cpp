/*
 * Binds texture objects to the units of a context, deletes and queries names, and tells the state
 * tracker which units need another look. A glBindTexture runs from TexBindTextureEntry to
 * TexBindTexture, which finds or creates the object, lets go of a pbuffer's image and hands the
 * object to FillSlot, where references and pins change hands. Deletion goes through
 * TexUnbindDeletedTextures and TexBindDefault, so that a slot never stays empty: a default object
 * takes the place of the deleted one. The name table may be shared between contexts, so the
 * commands take the hardware lock before they use it.
 */
#include "opengl/texture/object/binding.h"

#include <algorithm>
#include <optional>

#include "opengl/base/current_context.h"
#include "opengl/base/implementation_limits.h"
#include "opengl/base/texture_unit_counts.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/part_marks.h"
#include "opengl/context/primitive_check.h"
#include "opengl/context/state_change.h"
#include "opengl/core/objects/name_table.h"
#include "opengl/core/objects/sharing_contexts.h"
#include "opengl/core/query/state_table.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/kernel/device/video_memory.h"
#include "opengl/state/active_texture.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/dirty_bit_b.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/fragment_program_enables.h"
#include "opengl/state/picker_slots.h"
#include "opengl/state/pipeline_state.h"
#include "opengl/state/shared_section.h"
#include "opengl/state/sw_texture_state.h"
#include "opengl/state/texture_bindings.h"
#include "opengl/state/texture_enables.h"
#include "opengl/state/texture_unit_keys.h"
#include "opengl/state/unit_enable.h"
#include "opengl/state/unit_textures.h"
#include "opengl/texture/image/completeness.h"
#include "opengl/texture/object/entries.h"
#include "opengl/texture/object/levels.h"
#include "opengl/texture/object/texture_memory.h"
#include "opengl/texture/object/unit_key.h"

namespace zrv::gl {
namespace {

// Proxies and single cube faces give nothing here, which is how glBindTexture comes to refuse them
// with GL_INVALID_ENUM.
std::optional<TextureTarget> BindingTargetOf(GLenum target) {
  switch (target) {
    case GL_TEXTURE_1D: return kTexture1D;
    case GL_TEXTURE_2D: return kTexture2D;
    case GL_TEXTURE_3D: return kTexture3D;
    case GL_TEXTURE_CUBE_MAP: return kTextureCubeMap;
    case GL_TEXTURE_RECTANGLE: return kTextureRectangle;
    default: return std::nullopt;
  }
}

// Extends the binding targets with the proxies and the six cube faces. All six faces give the one
// cube map index, because they are parts of a single object; FaceOf tells them apart.
std::optional<TextureTarget> TargetIndexOf(GLenum target) {
  switch (target) {
    case GL_PROXY_TEXTURE_1D: return kProxyTexture1D;
    case GL_PROXY_TEXTURE_2D: return kProxyTexture2D;
    case GL_PROXY_TEXTURE_3D: return kProxyTexture3D;
    case GL_PROXY_TEXTURE_CUBE_MAP: return kProxyTextureCubeMap;
    case GL_PROXY_TEXTURE_RECTANGLE: return kProxyTextureRectangle;
    default: return IsCubeFace(target) ? kTextureCubeMap : BindingTargetOf(target);
  }
}

// Where the table is shared, the caller holds the hardware lock for as long as it uses the answer.
TextureObject* FindNamed(const GlContext& ctx, GLuint name) {
  // Zero never reaches the table: it stands for the default objects, which are kept by unit and
  // target in defaultTextures.
  return name == 0 ? nullptr : static_cast<TextureObject*>(CoreFindName(*ctx.textureBindings->textureNameTable, name));
}

// Answers a mask with one bit for each unit. A texture bound on units 0 and 2, of which only unit
// 2 has a target enabled, gives 1 << 2 = 4. The enabled target need not be the texture's own.
uint32_t EnabledUnitsBinding(const GlContext& ctx, const TextureObject& texture) {
  uint32_t units = 0;
  for (uint32_t unit = 0; unit < ctx.textureUnitCounts->MaxTextureImageUnits; ++unit) {
    const bool binds = ctx.textureBindings->boundTextures[unit][texture.targetIndex] == &texture;
    if (binds && TexIsUnitEnabled(ctx, unit)) units |= 1u << unit;
  }
  return units;
}

// Takes over a reference to a named texture. A binding also pins the video copy.
void FillSlot(GlContext& ctx, uint32_t unit, TextureObject& texture) {
  // The new object is pinned before the old one is unpinned, so that a slot which is given the
  // object it already holds does not pass through an unpinned moment.
  TextureObject* previous = std::exchange(ctx.textureBindings->boundTextures[unit][texture.targetIndex], &texture);
  if (texture.memory && texture.memory->HasMemory()) KifPinVideoMemory(*texture.memory);
  if (previous->memory) KifUnpinVideoMemory(*previous->memory, TexLastUseFence(ctx));
  // Default objects have the name 0 and are not counted, so nothing is dropped for them. The drop
  // comes last because it may delete the object, whose memory record the unpinning above still
  // needs.
  if (previous->name != 0) TexDropReference(ctx, *previous);
}

// Does nothing unless the bound object has an unbind hook. The hook answers the object that the
// image stood in for, and that object is pinned here because the next FillSlot unpins whatever it
// takes out of the slot.
void ReleasePbufferImage(GlContext& ctx, uint32_t unit, TextureTarget target) {
  TextureObject& bound = *ctx.textureBindings->boundTextures[unit][target];
  if (!bound.unbindHook) return;
  const TextureObject& original = *bound.unbindHook(ctx, bound, unit);
  if (original.memory && original.memory->HasMemory()) KifPinVideoMemory(*original.memory);
}

// The answer comes with a reference for the binding.
TextureObject* CreateNamed(GlContext& ctx, TextureTarget target, GLuint name) {
  // The object arrives with one reference. If the table accepts the name, that reference is the
  // table's and a second is added for the binding, which makes two; if not, the single reference
  // belongs to the binding, and unbinding deletes the object.
  TextureObject* texture = ctx.textureBindings->createTexture(ctx, name, target);
  if (!texture) {
    IcdSetGlError(GL_OUT_OF_MEMORY);
    return nullptr;
  }
  unit_key_a::LayerCompare::Set(ctx.unitKeys->unitKeyA[ctx.activeTexture->ActiveTextureUnit], false);
  // When the table cannot grow, the texture lives for as long as it is bound.
  if (CoreBindName(ctx, *ctx.textureBindings->textureNameTable, name, texture)) texture->Retain();
  return texture;
}

// Copies into the unit's key word what the key needs to know of the bound texture. The fail value
// is reduced to a yes or no: 0.0 gives false, while 0.25 and 1.0 both give true.
void DescribeInUnitKey(uint32_t& key, const TextureObject& texture) {
  unit_key_a::FormatClass::Set(key, texture.formatClass);
  unit_key_a::DepthCompare::Set(key, texture.compareMode != GL_NONE);
  unit_key_a::CompareFailValue::Set(key, texture.compareFailValue != 0.0f);
}

// True when the command may go on.
bool AcceptsCount(GlContext& ctx, GLsizei count) {
  // A count of zero also ends the command, but without an error; only a negative one records
  // GL_INVALID_VALUE. Past this check a caller may use the count as a size.
  if (RefusedInsidePrimitive(ctx)) return false;
  if (count < 0) IcdSetGlError(GL_INVALID_VALUE);
  return count > 0;
}

void TexBindTextureEntry(GLenum target, GLuint name) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx) || RefusedWithoutImageUnit(ctx)) return;
  const std::optional<TextureTarget> index = BindingTargetOf(target);
  if (!index) return IcdSetGlError(GL_INVALID_ENUM);

  const uint32_t unit = ctx.activeTexture->ActiveTextureUnit;
  // A reference to the slot and not a copy of the pointer, so that after TexBindTexture it names
  // the object that has just been bound.
  TextureObject* const& bound = ctx.textureBindings->boundTextures[unit][*index];
  if (name != 0 && name == bound->name) return;
  // Read before the binding, because both the binding and ResolveUnitTexture can change what the
  // unit samples.
  const bool wasTextured = ctx.unitTextures->unitTexture[unit] != nullptr;
  TexBindTexture(ctx, *index, name);
  if (!TexIsUnitEnabled(ctx, unit)) return;

  // Swapping one resident texture for another leaves the choice of paths as it is.
  ctx.pickers->ResolveUnitTexture(ctx, unit);
  // A unit that had a texture before and has one after, with a current video copy, is only marked
  // as edited. One that goes from no texture to some texture, or the other way, is marked as
  // changed.
  const bool likeForLike =
      wasTextured == (ctx.unitTextures->unitTexture[unit] != nullptr) && TexIsVideoCopyCurrent(*bound);
  (likeForLike ? CoreMarkTextureUnitsEdited : CoreMarkTextureUnitsChanged)(ctx, 1u << unit);
}

void TexGenTextures(GLsizei count, GLuint* names) {
  GlContext& ctx = CurrentContext();
  if (!AcceptsCount(ctx, count) || !names) return;
  const HardwareLock lock(ctx.SharesObjects);
  CoreGenNames(*ctx.textureBindings->textureNameTable, count, names);
}

void TexDeleteTextures(GLsizei count, const GLuint* names) {
  GlContext& ctx = CurrentContext();
  if (!AcceptsCount(ctx, count)) return;
  // Held to the end, so that no sharing context can bind one of these names between the unbinding
  // and the removal from the table.
  const HardwareLock lock(ctx.SharesObjects);
  NameTable& table = *ctx.textureBindings->textureNameTable;

  const std::span<const GLuint> deleted(names, count);
  TexUnbindDeletedTextures(ctx, deleted);
  // A refCount of 1 means that this context is the table's only user. Otherwise the sharing
  // contexts are walked too, and those with a different table are passed over, since the same
  // numbers name other textures there.
  if (table.refCount != 1) {
    IcdNotifySharingContexts(ctx, [&](GlContext& other) {
      if (other.textureBindings->textureNameTable == &table) TexUnbindDeletedTextures(other, deleted);
    });
  }
  CoreDeleteNames(ctx, table, count, names);
}

GLboolean TexIsTexture(GLuint name) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return GL_FALSE;
  const HardwareLock lock(ctx.SharesObjects);
  return FindNamed(ctx, name) != nullptr;
}

void TexPrioritizeTextures(GLsizei count, const GLuint* names, const GLclampf* priorities) {
  GlContext& ctx = CurrentContext();
  if (!AcceptsCount(ctx, count)) return;
  const HardwareLock lock(ctx.SharesObjects);
  for (GLsizei i = 0; i < count; ++i) {
    // Names without an object, and zero, are passed over without an error.
    if (TextureObject* texture = FindNamed(ctx, names[i])) texture->priority = ClampToUnit(priorities[i]);
  }
}

// Resident means that the levels have their images in system memory, from where they can always be loaded.
bool IsResident(const GlContext& ctx, TextureObject& texture) {
  const auto isComplete = texture.IsCubeMap() ? TexIsCubeMapComplete : TexIsFaceComplete;
  if (!isComplete(ctx, texture, ctx.activeTexture->ActiveTextureUnit)) return false;
  for (const TextureLevel* level : std::span(texture.levels, ctx.limits->maxTextureLevels)) {
    if (!level->image) return false;
    // One level is enough for a texture without mipmaps. With them the walk ends at the first 1x1
    // level: a 4x2 base needs images for 4x2, 2x1 and 1x1.
    if (!texture.UsesMipmaps() || (level->innerWidth == 1 && level->innerHeight == 1)) break;
  }
  return true;
}

GLboolean TexAreTexturesResident(GLsizei count, const GLuint* names, GLboolean* residences) {
  GlContext& ctx = CurrentContext();
  if (!AcceptsCount(ctx, count)) return count < 0 && !IsInsidePrimitive(ctx);
  const HardwareLock lock(ctx.SharesObjects);
  bool all = true;
  for (GLsizei i = 0; i < count; ++i) {
    TextureObject* texture = FindNamed(ctx, names[i]);
    // Zero finds nothing either, so it ends the command just as an unknown name does.
    if (!texture) {
      IcdSetGlError(GL_INVALID_VALUE);
      return GL_FALSE;
    }
    residences[i] = IsResident(ctx, *texture);
    all = all && residences[i];
  }
  return all;
}

}  // namespace

// Proxies have slots in boundTextures like the other targets, so one lookup serves them all.
TextureObject* TexGetTargetObject(GlContext& ctx, GLenum target) {
  const std::optional<TextureTarget> index = TargetIndexOf(target);
  return index ? ctx.textureBindings->boundTextures[ctx.activeTexture->ActiveTextureUnit][*index] : nullptr;
}

void TexBindTexture(GlContext& ctx, TextureTarget target, GLuint name) {
  const uint32_t unit = ctx.activeTexture->ActiveTextureUnit;
  // The lock must last until the object has its new reference. Released after the lookup, it would
  // let a sharing context delete the texture in between.
  const HardwareLock lock(ctx.SharesObjects);
  TextureObject* texture = name == 0 ? ctx.textureBindings->defaultTextures[unit][target] : FindNamed(ctx, name);
  // A texture keeps the target of its first binding. If name 5 was first bound to GL_TEXTURE_2D,
  // binding it to GL_TEXTURE_3D fails here, before the slot has been touched.
  if (texture && texture->targetIndex != target) return IcdSetGlError(GL_INVALID_OPERATION);
  const bool isNew = !texture;
  if (isNew && !(texture = CreateNamed(ctx, target, name))) return;

  // This comes first because it may be the very substitute that is about to be looked at.
  ReleasePbufferImage(ctx, unit, target);
  // From here on the substitute is the object that is retained, bound and described in the unit
  // key, in place of the one that the name led to.
  if (texture->substitute) texture = texture->substitute;
  // CreateNamed has already supplied the binding's reference for a new object, and default objects
  // are not counted.
  if (name != 0 && !isNew) texture->Retain();
  FillSlot(ctx, unit, *texture);
  DescribeInUnitKey(ctx.unitKeys->unitKeyA[unit], *texture);
}

void TexBindDefault(GlContext& ctx, uint32_t unit, TextureTarget target) {
  ReleasePbufferImage(ctx, unit, target);
  // Compared before FillSlot, which overwrites the slot and may delete the old object. Afterwards
  // the unit could be left pointing at a texture that is gone.
  if (ctx.unitTextures->unitTexture[unit] == ctx.textureBindings->boundTextures[unit][target])
    TexForgetUnitTexture(ctx, unit);
  FillSlot(ctx, unit, *ctx.textureBindings->defaultTextures[unit][target]);
  if (TexIsUnitEnabled(ctx, unit)) CoreMarkTextureUnitsChanged(ctx, 1u << unit);
}

// The bindings are walked once for the whole list: a binding of a named texture is rare beside the names deleted, so
// only those are looked for among them.
void TexUnbindDeletedTextures(GlContext& ctx, std::span<const GLuint> names) {
  for (uint32_t unit = 0; unit < ctx.textureUnitCounts->MaxTextureImageUnits; ++unit) {
    for (const TextureObject* bound : ctx.textureBindings->boundTextures[unit]) {
      // An application may put zero in the list, and every default object has that name. Without
      // the first test, deleting {0, 7} would rebind all the defaults.
      if (bound->name != 0 && std::ranges::find(names, bound->name) != names.end())
        TexBindDefault(ctx, unit, bound->targetIndex);
    }
  }
}

// The answer is read from the slot again because the hook may have put another object there.
// Without a hook it is simply the object that was bound.
TextureObject& TexRunUnbindHook(GlContext& ctx, TextureObject& texture) {
  const TextureTarget target = texture.targetIndex;
  ReleasePbufferImage(ctx, ctx.activeTexture->ActiveTextureUnit, target);
  return *ctx.textureBindings->boundTextures[ctx.activeTexture->ActiveTextureUnit][target];
}

// Guards the arrays that are indexed by image unit. With 16 image units, units 0 to 15 pass and
// unit 16 is refused.
bool RefusedWithoutImageUnit(GlContext& ctx) {
  if (ctx.activeTexture->ActiveTextureUnit < ctx.textureUnitCounts->MaxTextureImageUnits) return false;
  IcdSetGlError(GL_INVALID_OPERATION);
  return true;
}

Flags<UnitEnable> TexEnabledTargets(const GlContext& ctx, uint32_t unit) {
  const FragmentProgramEnables& fragmentProgramEnables = *ctx.fragmentProgramEnables;
  const TextureEnables& textureEnables = *ctx.textureEnables;
  const auto& words = fragmentProgramEnables.Has(FragmentProgramEnable::kFragmentProgram)
                          ? textureEnables.TexCoordUnitEnables
                          : textureEnables.TexImageUnitEnables;
  // The mask drops the bits that are not targets, so they cannot make a unit count as enabled.
  return words[unit] & UnitEnable::kAnyTarget;
}

bool TexIsUnitEnabled(const GlContext& ctx, uint32_t unit) { return !TexEnabledTargets(ctx, unit).Empty(); }

// Clears each place that says what the unit samples: the pointer, the sampler, the key bit and the
// pipeline's mask. TexDeleteTextureObject relies on this just before it frees the object.
void TexForgetUnitTexture(GlContext& ctx, uint32_t unit) {
  ctx.unitTextures->unitTexture[unit] = nullptr;
  ctx.swTexture->samplers[unit] = {};
  unit_key_a::Textured::Set(ctx.unitKeys->unitKeyA[unit], false);
  // The software pipeline samples only units that have a sampler; the next full pass picks one again.
  ctx.pipeline->texturedUnits &= ~(1u << unit);
  CoreMarkDirty(ctx, DirtyBitA::kGeneral);
}

void TexMarkTextureChanged(GlContext& ctx, const TextureObject& texture) {
  if (const uint32_t units = EnabledUnitsBinding(ctx, texture)) CoreMarkTextureUnitsChanged(ctx, units);
}

void TexMarkTextureEdited(GlContext& ctx, const TextureObject& texture) {
  if (const uint32_t units = EnabledUnitsBinding(ctx, texture)) CoreMarkTextureUnitsEdited(ctx, units);
}

void TexMarkTexelsChanged(GlContext& ctx, const TextureObject& texture) {
  // Here the mask is only tested for being empty, since the residency bit covers the whole context
  // and not single units.
  if (EnabledUnitsBinding(ctx, texture)) CoreMarkDirty(ctx, DirtyBitB::kTextureResidency);
}

void TexInstallNameEntries(DispatchTable& table) {
  table.glGenTextures = TexGenTextures;
  table.glDeleteTextures = TexDeleteTextures;
  table.glBindTexture = TexBindTextureEntry;
  table.glIsTexture = TexIsTexture;
  table.glPrioritizeTextures = TexPrioritizeTextures;
  table.glAreTexturesResident = TexAreTexturesResident;
}

Answer TexTextureBinding(GlContext& ctx, GLenum target) {
  // The unit is checked first because the lookup indexes boundTextures with it.
  return RefusedWithoutImageUnit(ctx) ? NoAnswer() : Value(TexGetTargetObject(ctx, target)->name);
}

}  // namespace zrv::gl
