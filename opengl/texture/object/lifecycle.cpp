#include "opengl/texture/object/lifecycle.h"

#include "opengl/base/implementation_limits.h"
#include "opengl/context/context.h"
#include "opengl/core/objects/name_table.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/state/proc_slots.h"
#include "opengl/state/texture_bindings.h"
#include "opengl/texture/object/attrib_textures.h"
#include "opengl/texture/object/binding.h"
#include "opengl/texture/object/entries.h"
#include "opengl/texture/object/levels.h"
#include "opengl/texture/object/texture_memory.h"

namespace zrv::gl {
namespace {

void TexReleaseNameReference(GlContext& ctx, TextureObject& texture) {
  texture.deleted = true;
  TexDropReference(ctx, texture);
}

constexpr NamedObjectKind kTextureKind{.deleteProc = ForNamedObject<TextureObject, TexReleaseNameReference>};

void LeaveNameTable(GlContext& ctx) {
  for (uint32_t unit = 0; unit < kTextureUnitSlots; ++unit) {
    for (const TextureObject* bound : ctx.textureBindings->boundTextures[unit]) {
      if (bound && bound->name != 0) TexBindDefault(ctx, unit, bound->targetIndex);
    }
  }
  NameTable* table = std::exchange(ctx.textureBindings->textureNameTable, nullptr);
  if (table && --table->refCount == 0) CoreDestroyNameTable(ctx, table);
}

}  // namespace

bool TexInitTextureState(GlContext& ctx) {
  TextureBindingState& state = *ctx.textureBindings;
  ImplementationLimits& limits = *ctx.limits;
  limits.maxTextureSize = limits.maxCubeMapTextureSize = 1 << (limits.maxTextureLevels - 1);
  if (limits.max3DTextureSize == 0) limits.max3DTextureSize = limits.maxTextureSize;
  state.createTexture = TexCreateTextureObject;

  if (!state.textureNameTable) state.textureNameTable = CoreCreateNameTable(kTextureKind);
  if (!state.textureNameTable) return false;

  for (uint32_t unit = 0; unit < kTextureUnitSlots; ++unit) {
    for (uint32_t target = 0; target < kTextureTargetCount; ++target) {
      TextureObject* texture = state.createTexture(ctx, 0, static_cast<TextureTarget>(target));
      if (!texture) return false;
      state.boundTextures[unit][target] = state.defaultTextures[unit][target] = texture;
    }
  }
  TexInitTexGen(ctx);
  TexInitEnvironments(ctx);
  state.textureStateReady = true;
  return true;
}

void TexFreeTextureState(GlContext& ctx) {
  TextureBindingState& state = *ctx.textureBindings;
  const HardwareLock lock(ctx.SharesObjects);
  LeaveNameTable(ctx);
  state.boundTextures = {};
  for (TextureBindings& defaults : state.defaultTextures) {
    for (TextureObject*& texture : defaults) {
      if (texture) TexDropReference(ctx, *std::exchange(texture, nullptr));
    }
  }
  state.textureStateReady = false;
}

void TexReleaseBoundTextures(GlContext& ctx, GlContext& source) {
  const HardwareLock lock;
  NameTable* table = source.textureBindings->textureNameTable;
  if (table == ctx.textureBindings->textureNameTable) return;
  LeaveNameTable(ctx);
  ++table->refCount;
  ctx.textureBindings->textureNameTable = table;

  // The default objects stay, but their video memory belongs to the mapping that the context is about to leave.
  for (const TextureBindings& defaults : ctx.textureBindings->defaultTextures) {
    for (TextureObject* texture : defaults) {
      if (!texture->memory) continue;
      TexDestroyMemoryRecord(ctx, *texture);
      TexMarkTextureChanged(ctx, *texture);
    }
  }
}

void TexInstallProcs(GlContext& ctx) {
  CoreProcSlots& procs = *ctx.procs;
  procs.SaveTextureGroup = SaveTextures;
  procs.RestoreTextureGroup = RestoreTextures;
  procs.ValidateTextureResidency = TexValidateTextureResidency;
  procs.ActiveTextureBinding = TexTextureBinding;
}

void TexInstallEntries(DispatchTable& table) {
  TexInstallNameEntries(table);
  TexInstallParameterEntries(table);
  TexInstallEnvironmentEntries(table);
  TexInstallTexGenEntries(table);
  TexInstallImageEntries(table);
  TexInstallSubImageEntries(table);
  TexInstallCopyEntries(table);
  InstallTextureQueries(table);
  InstallPolygonStippleQuery(table);
}

}  // namespace zrv::gl
