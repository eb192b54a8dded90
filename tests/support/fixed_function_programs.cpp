/*
 * Puts the generator's steps together for tests, with the key refreshed before each lookup or
 * generation, so that neither relies on an earlier call. The cache entry is made from that same
 * key.
 */
#include "tests/support/fixed_function_programs.h"

#include <utility>

#include "opengl/context/command_prologue.h"
#include "opengl/context/context.h"
#include "opengl/shading/fixed/generate.h"
#include "opengl/state/generator_state.h"
#include "opengl/swrast/vertex/paths.h"

namespace zrv::test {

using namespace gl;

void UpdateFixedFunctionKey(GlContext& ctx) {
  CoreValidateSoftwareIfPending(ctx);
  SwComputeTexCoordSources(ctx);
  ProgClassifyLights(ctx);
  ProgBuildFixedFunctionKey(ctx);
}

FixedFunctionCacheEntry* FindFixedFunctionProgram(GlContext& ctx) {
  UpdateFixedFunctionKey(ctx);
  return ProgFindFixedFunctionProgram(ctx, *ctx.fixedFunctionKey);
}

FixedFunctionCacheEntry* GenerateFixedFunctionProgram(GlContext& ctx, VpTarget target, uint32_t layerValue) {
  UpdateFixedFunctionKey(ctx);
  FixedFunctionState& state = *ctx.fixedFunction;
  // Cleared first because the flag is stored with the new entry below; a value left by an earlier
  // program could otherwise mark this one.
  state.ffProgramFailed = false;
  ProgComputeFixedFunctionNeeds(ctx);
  GeneratedProgram program = ProgGenerateFixedFunctionProgram(ctx, target);
  return ProgAddFixedFunctionProgram(*ctx.fixedFunctionKey, std::move(program), layerValue, state.ffProgramFailed);
}

}  // namespace zrv::test
