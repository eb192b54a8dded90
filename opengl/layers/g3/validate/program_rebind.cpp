#include "opengl/layers/g3/validate/program_rebind.h"

#include <cstring>
#include <type_traits>

#include "opengl/context/context.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/programs/fragment_stage.h"
#include "opengl/layers/g3/programs/pixel_shader_memory.h"
#include "opengl/layers/g3/texture/tex_env_shader.h"
#include "opengl/layers/g3/validate/validate_state.h"
#include "opengl/shading/fragment/record.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/dirty_parts.h"
#include "opengl/state/dirty_state.h"
#include "opengl/state/face_materials.h"
#include "opengl/state/feature_state.h"
#include "opengl/state/fragment_input_enables.h"
#include "opengl/state/fragment_program_enables.h"
#include "opengl/state/fragment_program_state.h"
#include "opengl/state/layer_hooks.h"
#include "opengl/state/path_state.h"
#include "opengl/state/validation_state.h"
#include "opengl/state/vertex_program_enables.h"

namespace zrv::gl {
namespace {

using enum DirtyBitA;

g3::FragmentProgramNeeds NeedsOf(const GlContext& ctx) {
  return {.derived = ctx.fragmentProgram->derived,
          .texCoordUnits = ctx.features->fragmentTexCoordUnits,
          .enabledUnitLimit = ctx.features->EnabledUnitLimit,
          .inputEnables = ctx.fragmentInputEnables->flags.ToWord()};
}

// The marks that binding a program, or setting its parameters, leaves when the units' targets stay: the program's
// group, the texture group that builds the pixel shader, and units that only the binding marked. Its hook is the only
// one queued.
bool OnlyTheProgramMarked(const GlContext& ctx) {
  const DirtyState& dirty = *ctx.dirty;
  const HookQueue& queue = ctx.validation->StateHookQueue;
  const bool textureHookAlone =
      queue.count == 0 || (queue.count == 1 && queue.hooks[0] == ctx.hooks->UpdateTextureState);
  return dirty.DirtyA == Flags<DirtyBitA>{kFragmentProgram, kTexture} && dirty.DirtyB.Empty() && dirty.DirtyC.Empty() &&
         (dirty.DirtyD & ~dirty.DirtyUnitsRetakenAlike) == 0 && dirty.DirtyTextureUnits == 0 && textureHookAlone;
}

// An emulation puts its pattern fetch into the record in force, and a vertex shader routes the coordinates itself.
bool OnTheFixedFunctionsChipPath(const GlContext& ctx) {
  return ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentProgram) &&
         !ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading) && !ctx.path->SoftwareTransformActive &&
         !ctx.path->SoftwareRasterPath && G3(ctx).paths->currentEmulationVariant == nullptr;
}

bool BoundProgramFitsTheChip(GlContext& ctx) {
  const HardwareLock lock(ctx.SharesObjects);
  return lock && ProgBoundFragmentProgram(ctx).native.underNativeLimits;
}

// Compared as bytes, which the compiler does in a few wide loads where it would compare the units' targets one by one.
bool SameNeeds(const g3::FragmentProgramNeeds& a, const g3::FragmentProgramNeeds& b) {
  static_assert(std::has_unique_object_representations_v<g3::FragmentProgramNeeds>, "no padding to compare");
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

bool G3FollowRetakenFragmentProgram(GlContext& ctx) {
  const std::optional<g3::FragmentProgramNeeds>& kept = G3(ctx).paths->programNeeds;
  if (!kept || !OnTheFixedFunctionsChipPath(ctx) || !OnlyTheProgramMarked(ctx) || !SameNeeds(*kept, NeedsOf(ctx))) {
    return false;
  }
  // Compiled, or found compiled, with its constants and interpolators, and loaded; one that the chip cannot run
  // leaves the draws to the processor, which the full pass chooses.
  if (!G3UpdateFragmentStage(ctx) || !BoundProgramFitsTheChip(ctx)) return false;
  G3(ctx).texEnv->cache.currentPixelShader = nullptr;  // the environment's is chosen again once the program is gone
  return true;
}

void G3KeepFragmentProgramNeeds(GlContext& ctx) {
  std::optional<g3::FragmentProgramNeeds>& kept = G3(ctx).paths->programNeeds;
  if (ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading) || ctx.path->SoftwareTransformActive) {
    kept.reset();
  } else {
    kept = NeedsOf(ctx);
  }
}

void G3ForgetFragmentProgramNeeds(GlContext& ctx) {
  G3(ctx).paths->programNeeds.reset();
  // The processor's validation passes none of this layer's: a program compiled on the way back to the engine
  // refreshes its constants.
  if (G3PixelShaderState* shaders = G3(ctx).pixelShaders.get(); shaders && ++shaders->constantsEpoch == 0) {
    shaders->constantsEpoch = 1;
  }
}

void G3FollowFragmentConstantSources(GlContext& ctx) {
  G3PixelShaderState& shaders = *G3(ctx).pixelShaders;
  // Compared as bytes: the records hold no padding, and a value written again unchanged leaves them equal.
  const bool materialsKept =
      std::memcmp(&shaders.constantsMaterials, &ctx.faceMaterials->materials, sizeof shaders.constantsMaterials) == 0;
  if (materialsKept && OnlyTheProgramMarked(ctx) &&
      !ctx.dirty->DirtyFragmentProgramParts.Has(FragmentProgramPart::kBoundState)) {
    return;
  }
  if (++shaders.constantsEpoch == 0) shaders.constantsEpoch = 1;
  if (!materialsKept) shaders.constantsMaterials = ctx.faceMaterials->materials;
}

}  // namespace zrv::gl
