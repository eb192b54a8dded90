#include "opengl/layers/g3/programs/fragment_stage.h"

#include <algorithm>

#include "opengl/base/allocation.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/programs/fragment_compiler.h"
#include "opengl/layers/g3/programs/fragment_shader_compiler.h"
#include "opengl/layers/g3/programs/il_decode.h"
#include "opengl/layers/g3/programs/pixel_optimizer.h"
#include "opengl/layers/g3/programs/pixel_shader_memory.h"
#include "opengl/layers/g3/texture/tex_env_shader.h"
#include "opengl/shading/fragment/record.h"
#include "opengl/state/color_enables.h"
#include "opengl/state/fragment_program_enables.h"
#include "opengl/state/fragment_shader_state.h"
#include "opengl/state/layer_program_slots.h"
#include "opengl/state/lighting_enables.h"
#include "opengl/state/lighting_state.h"
#include "opengl/state/program_state.h"
#include "opengl/state/texture_object.h"
#include "opengl/state/texture_target.h"
#include "opengl/state/unit_textures.h"

namespace zrv::gl {
namespace {

// `compileStamp` of a record that must be translated again before it is used.
constexpr uint32_t kRebuild = 1;

bool ProgramIsTheStage(const GlContext& ctx) {
  return ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentProgram);
}

bool ShaderIsTheStage(const GlContext& ctx) {
  return ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentShader) &&
         !ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentProgram);
}

// This context's record among the program's compiled forms, made zero-filled when there is none.
PixelShaderRecord* RecordOf(const GlContext& ctx, FragmentProgramRecord& program, bool& fresh) {
  const uint32_t slot = ctx.programs->contextSlot;
  if (!ProgGrowFragmentCompiledSlots(program, slot + 1)) return nullptr;
  return MakeCompiledFormIn<PixelShaderRecord>(program.compiled, slot, fresh);
}

std::array<uint32_t, kG3CoordinateSets> Widen(const std::array<uint8_t, kG3CoordinateSets>& bytes) {
  std::array<uint32_t, kG3CoordinateSets> words{};
  std::ranges::copy(bytes, words.begin());
  return words;
}

// This context's compiled form of every fragment program and fragment shader.
template <typename Visit>
void ForEachCompiledRecord(GlContext& ctx, Visit visit) {
  const auto each = [&](const CompiledFragmentForms& forms, uint32_t slot) {
    if (PixelShaderRecord* record = CompiledFormIn<PixelShaderRecord>(forms, slot)) visit(*record);
  };
  if (const ProgramObjectTable* programs = ctx.programs->table) {
    for (const ProgramObjectEntry& entry : programs->InUse()) {
      if (entry.fragmentRecord != nullptr) each(entry.fragmentRecord->compiled, ctx.programs->contextSlot);
    }
  }
  if (const FragmentShaderTable* shaders = ctx.fragmentShaders->table) {
    const uint32_t slot = ctx.fragmentShaders->contextSlot;
    for (const FragmentShaderRecord* shader : shaders->InUse()) each(shader->compiledForms, slot);
    each(shaders->standbyShader.compiledForms, slot);
  }
}

bool OptimizerOn(const GlContext& ctx) { return G3(ctx).texEnv->shaderOptimizeEnabled; }

// The rasteriser words from the compile's routing, then the optimiser where the context asks for it. False when the
// optimiser failed in a way that leaves the record unusable for a caller that does not accept that.
uint32_t RouteAndOptimize(GlContext& ctx, PixelShaderRecord& record, const G3FragmentRouting& routing) {
  G3BuildRasterizerInstructions(ctx, record, Widen(routing.route), Widen(routing.projective),
                                routing.readsSecondaryColor);
  if (!OptimizerOn(ctx)) return kG3OptimizeDone;
  const uint32_t result = G3FinishPixelShader(kG3OptimizeAllPasses, record);
  if (result == kG3OptimizeDone || result == kG3OptimizeNothingLeft) record.rsInstUsed = record.rsInstTotal;
  return result;
}

G3IlFragmentTarget IlTargetOf(const GlContext& ctx) {
  G3IlFragmentTarget target;
  target.outputs = G3(ctx).texEnv->outputs;
  for (uint32_t u = 0; u < kIlSamplers && u < ctx.unitTextures->unitTexture.size(); ++u) {
    const TextureObject* texture = ctx.unitTextures->unitTexture[u];
    if (texture != nullptr) target.boundDimension[u] = static_cast<int32_t>(texture->targetIndex);
  }
  return target;
}

bool CompileIl(GlContext& ctx, FragmentProgramRecord& program, PixelShaderRecord& record) {
  G3FragmentRouting routing;
  FragmentProgramUsage usage = program.parsed->usage;
  if (!G3CompileIlFragmentShader(IlTargetOf(ctx), program.parsed->text, record, routing, usage, program.native)) {
    return false;
  }
  const uint32_t optimized = RouteAndOptimize(ctx, record, routing);
  // Without memory the optimiser leaves the shader as the translation wrote it, which the chip runs as it is.
  if (optimized != kG3OptimizeDone && optimized != kG3OptimizeNothingLeft && optimized != kG3OptimizeNoMemory) {
    program.native.underNativeLimits = false;
    return false;
  }
  return true;
}

bool CompileArb(GlContext& ctx, FragmentProgramRecord& program, PixelShaderRecord& record) {
  const G3FragmentTarget target{.outputs = G3(ctx).texEnv->outputs};
  G3FragmentRouting routing;
  if (!G3TranslateFragmentProgram(G3FragmentProgramLimits{}, target, *program.parsed, record, routing,
                                  program.native)) {
    ctx.programs->ProgramErrorString.Clear();
    ctx.programs->ProgramErrorString.Append(kG3NativeResourcesExceeded);
    return false;
  }
  RouteAndOptimize(ctx, record, routing);
  // What the program reports is what the chip runs: counted after the rasteriser words and the optimiser.
  G3CountFragmentProgramNative(record, program.native);
  return true;
}

// A record just translated holds code that the chip has not been given, though the loaded shader may still be named
// by its address: the block of a program or shader redefined since is freed, and its next record may be given the
// same block.
void ForgetLoaded(GlContext& ctx, const PixelShaderRecord& record) {
  G3PixelShaderState& shaders = *G3(ctx).pixelShaders;
  if (shaders.loadedPixelShader == &record) shaders.loadedPixelShader = nullptr;
}

// Nothing that the constants come from changed since they were refreshed. A rectangle's scale comes from its texture
// object, which another context may resize: those are refreshed each time.
bool ConstantsStillHold(const G3PixelShaderState& shaders, const FragmentProgramRecord& program,
                        const PixelShaderRecord& record, bool compiled) {
  if (compiled || record.driverConstFlags >> kG3FirstRectangleFlag != 0) return false;
  return std::ranges::any_of(shaders.constantsStamps, [&](const G3PixelShaderState::ConstantsStamp& stamp) {
    return stamp.record == &record && stamp.epoch == shaders.constantsEpoch &&
           stamp.parametersVersion == program.parametersVersion;
  });
}

void StampConstants(G3PixelShaderState& shaders, const FragmentProgramRecord& program,
                    const PixelShaderRecord& record) {
  auto& stamps = shaders.constantsStamps;
  auto stamp = std::ranges::find(stamps, &record, &G3PixelShaderState::ConstantsStamp::record);
  if (stamp == stamps.end()) {
    stamp = stamps.begin() + shaders.nextConstantsStamp;
    shaders.nextConstantsStamp = (shaders.nextConstantsStamp + 1) % stamps.size();
  }
  *stamp = {.record = &record, .epoch = shaders.constantsEpoch, .parametersVersion = program.parametersVersion};
}

// Every call ends here: the record becomes the program's, its constants follow state, and when the program is the
// enabled stage the chip runs it. While a fragment shader is the stage, its record stays the one that selection works
// on: a program loaded meanwhile is only compiled.
void Refresh(GlContext& ctx, const FragmentProgramRecord& program, PixelShaderRecord& record, bool compiled,
             bool inPass) {
  G3PixelShaderState& shaders = *G3(ctx).pixelShaders;
  if (compiled) ForgetLoaded(ctx, record);
  if (!ShaderIsTheStage(ctx)) shaders.programPixelShader = &record;
  shaders.fragmentProgramFallback = 0;
  if (!inPass || !ConstantsStillHold(shaders, program, record, compiled)) {
    const bool changed = program.parsed->isIlText ? G3RefreshIlShaderConstants(ctx, program, record)
                                                  : G3RefreshFragmentProgramConstants(ctx, *program.parsed, record);
    if (changed) shaders.loadedPixelShader = nullptr;
    StampConstants(shaders, program, record);
  }
  if (!ProgramIsTheStage(ctx)) return;
  G3SetPixelShaderOutputFormats(record, G3(ctx).texEnv->outputs);
  G3ActivatePixelShader(ctx, &record, compiled);
  G3RouteInterpolators(ctx);
}

G3FragmentShaderTarget ShaderTargetOf(const GlContext& ctx) {
  G3FragmentShaderTarget target;
  target.outputs = G3(ctx).texEnv->outputs;
  const bool lit = ctx.lightingEnables->Has(LightingEnable::kLighting);
  target.addsSecondaryColor = lit ? ctx.lighting->SeparateSpecular : ctx.colorEnables->Has(ColorEnable::kColorSum);
  for (uint32_t u = 0; u < target.units.size() && u < ctx.unitTextures->unitTexture.size(); ++u) {
    const TextureObject* texture = ctx.unitTextures->unitTexture[u];
    if (texture == nullptr || texture->targetIndex != kTextureRectangle) continue;
    G3FragmentShaderUnit& unit = target.units[u];
    unit.rectangle = true;
    if (texture->levels != nullptr && texture->levels[0] != nullptr) {
      unit.width = static_cast<uint32_t>(std::max(texture->levels[0]->width, 1));
      unit.height = static_cast<uint32_t>(std::max(texture->levels[0]->height, 1));
    }
  }
  return target;
}

}  // namespace

void G3ForgetFreedPixelShaderRecord(GlContext& ctx, const CompiledFragmentForm* form) {
  G3PixelShaderState* shaders = G3(ctx).pixelShaders.get();
  if (shaders == nullptr) return;
  if (shaders->programPixelShader == form) shaders->programPixelShader = nullptr;
  if (shaders->loadedPixelShader == form) shaders->loadedPixelShader = nullptr;
  for (G3PixelShaderState::ConstantsStamp& stamp : shaders->constantsStamps) {
    if (stamp.record == form) stamp = {};
  }
}

void G3RecompileFragmentStage(GlContext& ctx) {
  if (ProgramIsTheStage(ctx)) {
    G3CompileFragmentProgram(ctx, ProgFragmentProgramThatRuns(ctx), false);
  } else if (ShaderIsTheStage(ctx)) {
    G3CompileFragmentShaderInForce(ctx);
  }
}

namespace {

bool CompileAndRefresh(GlContext& ctx, FragmentProgramRecord& program, bool force, bool inPass) {
  const HardwareLock lock(ctx.SharesObjects);
  if (!lock) return false;
  bool fresh = false;
  PixelShaderRecord* record = RecordOf(ctx, program, fresh);
  if (record == nullptr) {
    IcdSetGlError(GL_OUT_OF_MEMORY);
    return false;
  }
  const bool compile = fresh || force || record->compileStamp == kRebuild;
  if (compile) {
    const bool fits = program.parsed->isIlText ? CompileIl(ctx, program, *record) : CompileArb(ctx, program, *record);
    if (!fits) {
      // Half written: it must not be taken for a finished record by the next call.
      record->compileStamp = kRebuild;
      return false;
    }
  }
  Refresh(ctx, program, *record, compile, inPass);
  return true;
}

}  // namespace

bool G3CompileFragmentProgram(GlContext& ctx, FragmentProgramRecord& program, bool force) {
  return CompileAndRefresh(ctx, program, force, false);
}

bool G3CompileFragmentProgramInPass(GlContext& ctx, FragmentProgramRecord& program) {
  return CompileAndRefresh(ctx, program, false, true);
}

bool G3CompileFragmentShaderInForce(GlContext& ctx) {
  const HardwareLock lock(ctx.SharesObjects);
  if (!lock) return false;
  FragmentShaderState& state = *ctx.fragmentShaders;
  G3PixelShaderState& shaders = *G3(ctx).pixelShaders;
  if (state.table == nullptr) return false;
  FragmentShaderRecord& shader = state.InForce();
  if (!shader.compiledForms.Reserve(size_t{state.contextSlot} + 1)) {
    IcdSetGlError(GL_OUT_OF_MEMORY);
    return false;
  }
  G3FragmentShaderCompile result;
  if (!G3CompileFragmentShader(state, ShaderTargetOf(ctx), result)) {
    shaders.fragmentShaderFallback = 1;
    if (shader.compiledForms[state.contextSlot] == nullptr) IcdSetGlError(GL_OUT_OF_MEMORY);
    return false;
  }
  PixelShaderRecord& record = *result.record;
  if (result.rebuilt) {
    RouteAndOptimize(ctx, record, result.routing);
    ForgetLoaded(ctx, record);
  }
  shaders.fragmentShaderFallback = 0;
  if (result.constantsChanged) shaders.loadedPixelShader = nullptr;
  // An enabled ARB program keeps the record: it goes before the shader.
  if (!ProgramIsTheStage(ctx)) shaders.programPixelShader = &record;
  if (ShaderIsTheStage(ctx)) {
    G3SetPixelShaderOutputFormats(record, G3(ctx).texEnv->outputs);
    G3ActivatePixelShader(ctx, &record, result.rebuilt);
    G3RouteInterpolators(ctx);
  }
  return true;
}

bool G3UpdateFragmentStage(GlContext& ctx) {
  G3PixelShaderState& shaders = *G3(ctx).pixelShaders;
  if (ProgramIsTheStage(ctx)) {
    if (!G3CompileFragmentProgramInPass(ctx, ProgFragmentProgramThatRuns(ctx))) shaders.fragmentProgramFallback = 1;
    return shaders.programPixelShader != nullptr && shaders.fragmentProgramFallback == 0;
  }
  if (ShaderIsTheStage(ctx)) {
    G3CompileFragmentShaderInForce(ctx);
    return shaders.programPixelShader != nullptr && shaders.fragmentShaderFallback == 0;
  }
  // The record belongs to a program or shader that may be redefined or deleted while no stage uses it.
  if (shaders.loadedPixelShader == shaders.programPixelShader) shaders.loadedPixelShader = nullptr;
  shaders.programPixelShader = nullptr;
  return true;
}

void G3MarkFragmentStageRecordsEvicted(GlContext& ctx) {
  ForEachCompiledRecord(ctx, [](PixelShaderRecord& record) { record.resident = 0; });
}

void G3NoteRectangleUnits(GlContext& ctx) {
  uint32_t rectangles = 0;
  for (uint32_t u = 0; u < ctx.unitTextures->unitTexture.size() && u < 32; ++u) {
    const TextureObject* texture = ctx.unitTextures->unitTexture[u];
    if (texture != nullptr && texture->targetIndex == kTextureRectangle) rectangles |= 1u << u;
  }
  uint32_t& known = G3(ctx).pixelShaders->rectangleUnits;
  if (rectangles == known) return;
  known = rectangles;
  // The compiled forms scale the coordinates of the units they took for rectangles.
  ForEachCompiledRecord(ctx, [](PixelShaderRecord& record) { record.compileStamp = kRebuild; });
}

}  // namespace zrv::gl
