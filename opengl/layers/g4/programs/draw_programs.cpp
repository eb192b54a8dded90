/*
 * Binds the vertex program for the current fixed-function key, generating it on a cache miss, then
 * uploads its constants and selects the pixel program. A false return leaves the vertex work to
 * software.
 */
#include "opengl/layers/g4/programs/draw_programs.h"

#include <array>

#include "opengl/context/context.h"
#include "opengl/layers/g4/g4_context.h"
#include "opengl/layers/g4/programs/pixel_programs.h"
#include "opengl/layers/g4/programs/vertex_programs.h"
#include "opengl/shading/fixed/builder.h"
#include "opengl/shading/fixed/cache.h"
#include "opengl/shading/fixed/generate.h"
#include "opengl/state/fixed_function_key.h"
#include "opengl/state/generator_state.h"

namespace zrv::gl {
namespace {

// A failed generation adds nothing to the cache, so the next bind with the same key tries again.
FixedFunctionCacheEntry* GenerateProgram(GlContext& ctx, const FixedFunctionStateKey& key) {
  ProgComputeFixedFunctionNeeds(ctx);
  GeneratedProgram program = ProgGenerateFixedFunctionProgram(ctx, VP_TARGET_IL);
  if (!program.builder) return nullptr;
  return ProgAddFixedFunctionProgram(key, std::move(program), 0, ctx.fixedFunction->ffProgramFailed);
}

}  // namespace

bool G4BindFixedFunctionProgram(GlContext& ctx) {
  G4ContextState& state = G4(ctx);
  if (state.stateSet == nullptr) return false;
  const FixedFunctionStateKey& key = *ctx.fixedFunctionKey;
  // Held until return, so the entry is still covered while its code is bound and its constants are
  // uploaded.
  const FixedFunctionCacheLock lock;
  FixedFunctionCacheEntry* entry = ProgFindFixedFunctionProgram(ctx, key);
  if (entry == nullptr) entry = GenerateProgram(ctx, key);
  // A cached entry marked for software is refused here without being generated again.
  if (entry == nullptr || entry->softwareFallback || !entry->program) return false;
  if (!G4BindVertexProgramCode(ctx, *entry)) return false;
  G4UploadVertexProgramConstants(ctx, *entry);
  G4SelectPixelProgram(ctx);
  return true;
}

void G4ReleaseDrawPrograms(GlContext& ctx) {
  G4ContextState& state = G4(ctx);
  if (state.draw.vertexProgramBlock != 0 && state.lwpClient.handle != nullptr) {
    KifLwpReleaseBlock(state.lwpClient, state.draw.vertexProgramBlock);
  }
  // Cleared even when nothing was released, so a second call does not release the block twice.
  state.draw.vertexProgramBlock = 0;
}

}  // namespace zrv::gl
