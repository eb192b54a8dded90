/*
 * Settles which compiled record is current for a shader, trying the cheapest answer first: the
 * current record if it still fits, then the cached list for the two-sided state, then a
 * recompilation.
 */
#include "opengl/layers/g2/programs/vertex_engine/selection.h"

#include "opengl/context/context.h"
#include "opengl/layers/g2/programs/vertex_engine/compiled.h"
#include "opengl/shading/vshader/current_shader.h"
#include "opengl/shading/vshader/table.h"
#include "opengl/state/shader_state.h"
#include "opengl/state/vertex_program_enables.h"

namespace zrv::gl {
namespace {

// A shader that writes no back colour gives false whatever the enable says, so toggling the enable
// does not send it to another record.
bool TwoSided(const GlContext& ctx, const G2CompiledVertexShader& compiled) {
  return compiled.writesBackColour && ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexProgramTwoSide);
}

bool Fits(const GlContext& ctx, const VertexShaderRecord& shader, const G2CompiledVertexShader& compiled) {
  return compiled.cached && compiled.twoSidedVariant == TwoSided(ctx, compiled) && !compiled.needsRecompile &&
         compiled.instructionCount == shader.counts.instructions;
}

}  // namespace

bool G2SelectCompiledVertexShader(GlContext& ctx, VertexShaderRecord& shader) {
  // An empty shader succeeds without a record being chosen, so callers still have to test the
  // current one for null.
  if (shader.instructionCount == 0) return true;
  G2CompiledShaderCache* cache = G2CacheOf(ctx, shader);
  G2CompiledVertexShader* current = cache ? cache->current : nullptr;
  if (current && Fits(ctx, shader, *current)) return true;
  if (cache) {
    // Without a current record nothing here tells whether back colours are written, so the
    // one-sided list is searched.
    const bool twoSided = current ? TwoSided(ctx, *current) : false;
    for (G2CompiledVertexShader* record = cache->lists[twoSided]; record; record = record->next) {
      if (record->twoSidedVariant != twoSided || record->needsRecompile) continue;
      if (current && !current->cached) G2FreeCompiledVertexShader(current);
      cache->current = record;
      // Fits compares this count on the next call, and it must be set before the bound shader's
      // counts are copied below.
      shader.counts.instructions = record->instructionCount;
      ctx.vertexShader->vsCurrentCounts = BoundVertexShader(ctx).counts;
      return true;
    }
  }
  return ProgRecompileVertexShader(ctx, shader);
}

}  // namespace zrv::gl
