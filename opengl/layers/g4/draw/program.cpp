/*
 * Puts the vertex program for the current fixed-function key into the main state set, along with
 * its constants and the fill's pixel program. A bind looks the key up in the cache, generates the
 * program on a miss, has the library intern its IL as a block and writes the block's number into
 * the set. The context holds one reference to the block it has bound, which the next bind replaces
 * and G4ReleaseDrawPrograms gives back.
 */
#include "opengl/layers/g4/draw/program.h"

#include <array>

#include "opengl/context/context.h"
#include "opengl/layers/g4/g4_context.h"
#include "opengl/layers/g4/state/state_words.h"
#include "opengl/shading/fixed/builder.h"
#include "opengl/shading/fixed/cache.h"
#include "opengl/shading/fixed/generate.h"
#include "opengl/state/fixed_function_key.h"
#include "opengl/state/generator_state.h"
#include "opengl/state/transform_state.h"

namespace zrv::gl {
namespace {

constexpr uint32_t kVertexBank = 0;

FixedFunctionCacheEntry* GenerateProgram(GlContext& ctx, const FixedFunctionStateKey& key) {
  ProgComputeFixedFunctionNeeds(ctx);
  GeneratedProgram program = ProgGenerateFixedFunctionProgram(ctx, VP_TARGET_IL);
  if (!program.builder) return nullptr;
  return ProgAddFixedFunctionProgram(key, std::move(program), 0, ctx.fixedFunction->ffProgramFailed);
}

// The library shares equal blocks and counts their users: a program bound again gives its extra reference back.
bool BindVertexCode(GlContext& ctx, const VertexProgramBuilder& program) {
  G4ContextState& state = G4(ctx);
  const auto words = program.ilTokens.Span().first(program.ilTokenCount);
  const uint32_t block = KifLwpInternBlock(state.lwpClient, words.data(), static_cast<uint32_t>(words.size_bytes()));
  if (block == 0) return false;
  uint32_t& bound = state.draw.vertexProgramBlock;
  // The new block is taken before the old one goes: when both are the same, its count moves, say,
  // from 1 to 2 and back, and never touches zero. A failed intern has already returned, so the old
  // block stays bound.
  if (bound != 0) KifLwpReleaseBlock(state.lwpClient, bound);
  bound = block;
  G4SetStateWord(*state.stateSet, g4::word::kVertexProgram, block);
  return true;
}

void LoadConstants(GlContext& ctx, FixedFunctionCacheEntry& entry) {
  G4ContextState& state = G4(ctx);
  if (entry.fixedMatrixOnly) {
    const MatrixElements& m = ctx.transform->Modelview(0).combined.m;
    std::array<Vec4, 4> rows;
    // GL keeps matrices by column, the constants are rows: row 1 is m[1], m[5], m[9], m[13], and
    // its dot product with a position gives the result's y.
    for (uint32_t k = 0; k < 4; ++k) rows[k] = {m[k], m[4 + k], m[8 + k], m[12 + k]};
    KifLwpSetConstants(state.lwpClient, state.stateSet, 0, kVertexBank, rows.data(), rows.size());
    return;
  }
  if (entry.constantCount == 0 || entry.constantValues.empty()) return;
  ProgLoadFixedFunctionConstants(ctx, entry);
  KifLwpSetConstants(state.lwpClient, state.stateSet, 0, kVertexBank, entry.constantValues.data(), entry.constantCount);
}

}  // namespace

bool G4BindFixedFunctionProgram(GlContext& ctx) {
  G4ContextState& state = G4(ctx);
  if (state.stateSet == nullptr) return false;
  const FixedFunctionStateKey& key = *ctx.fixedFunctionKey;
  // Held to the end of the bind, because entry points into the cache and is used until its
  // constants are loaded.
  const FixedFunctionCacheLock lock;
  FixedFunctionCacheEntry* entry = ProgFindFixedFunctionProgram(ctx, key);
  if (entry == nullptr) entry = GenerateProgram(ctx, key);
  if (entry == nullptr || entry->softwareFallback || !entry->program) return false;
  if (!BindVertexCode(ctx, *entry->program)) return false;
  LoadConstants(ctx, *entry);
  // The fill's pixel program writes the colour that it is given.
  state.draw.pixelProgramBlock = state.fill.pixelProgram;
  // The block stays the fill's: no reference is counted here, and G4ReleaseDrawPrograms leaves it
  // alone.
  G4SetStateWord(*state.stateSet, g4::word::kPixelProgram, state.fill.pixelProgram);
  return true;
}

void G4ReleaseDrawPrograms(GlContext& ctx) {
  G4ContextState& state = G4(ctx);
  if (state.draw.vertexProgramBlock != 0 && state.lwpClient.handle != nullptr) {
    KifLwpReleaseBlock(state.lwpClient, state.draw.vertexProgramBlock);
  }
  // Cleared even when there is no library context, so a second call finds nothing to release.
  state.draw.vertexProgramBlock = 0;
}

}  // namespace zrv::gl
