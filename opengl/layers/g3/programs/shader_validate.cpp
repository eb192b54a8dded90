// Validation while a vertex program or shader runs on the engine. The passes are the fixed functions' own, less the
// program that they would generate; what differs is that a change to state that the current variant's constants
// read sends them again, and that the variant's routes and output words are put back before the registers go.
#include <utility>

#include "opengl/base/call_if_set.h"
#include "opengl/base/texture_unit_counts.h"
#include "opengl/context/context.h"
#include "opengl/context/state_change.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/layers/common/helpers.h"
#include "opengl/layers/g3/draw/stream_layout.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/programs/fixed_programs.h"
#include "opengl/layers/g3/programs/shader_mode.h"
#include "opengl/layers/g3/programs/vertex_shaders.h"
#include "opengl/layers/g3/validate/validate.h"
#include "opengl/layers/g3/validate/validate_state.h"
#include "opengl/shading/vshader/current_shader.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/dirty_parts.h"
#include "opengl/state/dirty_state.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/layer_validation_slots.h"
#include "opengl/state/validation_state.h"
#include "opengl/state/vertex_program_enables.h"

namespace zrv::gl {
namespace {

using namespace g3;
using enum DirtyBitA;

// Groups after whose change the variant's output words are put back: the passes may have written their own.
constexpr uint32_t kOutputGroups =
    Flags<DirtyBitA>{kPoint, kLighting, kFog, kVertexBlend, kFragmentProgram, kTexGen, kCurvetta}.ToWord();

uint32_t UnitBits(uint32_t count) { return count >= 32 ? ~0u : (1u << count) - 1; }

// The fixed functions take over again: everything that the two modes treat differently is derived anew.
void LeaveShaderMode(GlContext& ctx) {
  ValidationState& validation = *ctx.validation;
  DirtyState& dirty = *ctx.dirty;
  PathRecords& paths = *G3(ctx).paths;
  ctx.immediate->dispatchChangeWord = kDispatchReinstall;
  CallIfSet(ctx.layerValidation->InstallImmediateDispatch, ctx);
  CallIfSet(ctx.layerValidation->EmitPerDrawState, ctx);
  ctx.layerValidation->SetupArrayFormats = G3SetupArrayFormats;
  validation.ValidateProc = G3ValidateAndSelectFixedFunctionProgram;
  CoreMarkDirty(ctx, kVertexBlend);
  CoreMarkDirty(ctx, kVertexShader);
  CoreMarkDirty(ctx, kArrays);
  CoreMarkDirty(ctx, kCurvetta);
  CoreMarkDirty(ctx, kLighting);
  CoreMarkDirty(ctx, kMaterial);
  CoreMarkDirty(ctx, kTexGen);
  CoreMarkDirty(ctx, kTexture);
  dirty.DirtyTextureUnits |= UnitBits(ctx.textureUnitCounts->MaxTextureImageUnits);
  dirty.DirtyVertexShaderParts = VertexShaderPart::kAll;
  CoreMarkDirty(ctx, kFog);
  paths.vertexProgramReselect = true;
  paths.shaderOutputsPending = false;
  paths.shaderModeEntered = false;
  validation.ValidateProc(ctx);
}

// The current variant's dependence on GL state, read under the lock as the shader is shared.
uint32_t StateDependencies(GlContext& ctx) {
  const HardwareLock lock(ctx.SharesObjects);
  if (!lock) return 0;
  const CompiledVertexShader* variant = G3CurrentVariant(ctx, CurrentVertexShader(ctx));
  return variant != nullptr ? variant->stateDependencyMask : 0;
}

}  // namespace

void G3ValidateVertexShaderState(GlContext& ctx) {
  if (!ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading)) return LeaveShaderMode(ctx);
  DirtyState& dirty = *ctx.dirty;
  PathRecords& paths = *G3(ctx).paths;
  // The fog registers take a coordinate from a shader, a factor from the fixed functions' programs.
  if (!std::exchange(paths.shaderModeEntered, true)) CoreMarkDirty(ctx, kFog);
  const uint32_t dirtyA = dirty.DirtyA.ToWord();
  if ((dirtyA & StateDependencies(ctx)) != 0) {
    CoreMarkDirty(ctx, kVertexShader);
    dirty.DirtyVertexShaderParts |= VertexShaderPart::kBoundState;
  }
  if ((dirtyA & kOutputGroups) != 0 || (dirty.DirtyD | dirty.DirtyTextureUnits) != 0) {
    paths.shaderOutputsPending = true;
  }
  G3ValidateStateInShaderMode(ctx);
}

}  // namespace zrv::gl
