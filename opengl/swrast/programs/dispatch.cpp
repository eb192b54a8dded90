// Which kind of program is in force, and what the rest of the pipeline needs to know of it.
#include <algorithm>

#include "opengl/base/coord_unit_counts.h"
#include "opengl/shading/fragment/record.h"
#include "opengl/state/fragment_program_enables.h"
#include "opengl/state/fragment_program_state.h"
#include "opengl/state/fragment_shader_state.h"
#include "opengl/swrast/programs/fragment_program.h"
#include "opengl/swrast/programs/run.h"

namespace zrv::gl {
namespace {

// kArb and kIl both come from the bound fragment program with a valid parse, so callers may read
// its parsed usage without checking again.
enum class Kind { kNone, kArb, kIl, kShader };

// An enabled ARB program takes the place of a shader.
Kind KindInForce(const GlContext& ctx) {
  if (ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentProgram)) {
    const ParsedFragmentProgram* parsed = ProgBoundFragmentProgram(ctx).parsed.get();
    // An enabled program that cannot run answers kNone; it does not fall back to an enabled
    // shader.
    if (!parsed || !parsed->valid) return Kind::kNone;
    return parsed->isIlText ? Kind::kIl : Kind::kArb;
  }
  return ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentShader) && ctx.fragmentShaders->table
             ? Kind::kShader
             : Kind::kNone;
}

}  // namespace

bool SwRunsFragmentProgram(const GlContext& ctx) { return KindInForce(ctx) != Kind::kNone; }

bool SwProgramWritesDepth(const GlContext& ctx) {
  const Kind kind = KindInForce(ctx);
  return (kind == Kind::kArb || kind == Kind::kIl) && ProgBoundFragmentProgram(ctx).parsed->usage.writesDepth;
}

uint32_t SwFragmentProgramCoordSets(const GlContext& ctx) {
  uint32_t sets = 0;
  switch (KindInForce(ctx)) {
    case Kind::kArb:
    case Kind::kIl: {
      const FragmentProgramUsage& usage = ProgBoundFragmentProgram(ctx).parsed->usage;
      // Sampling a unit also reads the squared scale of the coordinate set with the same number,
      // so sampled units count as sets.
      sets = usage.texCoordMask | usage.textureUnitMask;
      const uint32_t fogSet = ctx.fragmentProgram->derived.fogInterpolator;
      // The bound keeps the shift within the slots; a larger fogInterpolator adds no set.
      if (usage.usesFog && fogSet < kTextureCoordSlots) sets |= 1u << fogSet;
      break;
    }
    case Kind::kShader: sets = SwShaderCoordSets(ctx); break;
    case Kind::kNone: break;
  }
  // Drops sets beyond the context's units: sets 0, 1 and 3 with two units leave 0b0011.
  return sets & LowBits(std::min(ctx.coordUnitCounts->MaxTextureCoordUnits, kTextureCoordSlots));
}

uint32_t SwProgramColorOutputs(const GlContext& ctx) {
  // Other kinds, kNone included, report output 0 alone.
  return KindInForce(ctx) == Kind::kArb ? ProgBoundFragmentProgram(ctx).parsed->usage.colorOutputMask : 1u;
}

void SwFragmentProgramOutputs(const GlContext& ctx, int32_t first, int32_t count, SwProgramOutputs* outputs) {
  // Other kinds leave `outputs` untouched. The ARB path uses arrays of kSwBatch, so `count` must
  // not exceed that.
  if (KindInForce(ctx) == Kind::kArb) SwArbProgramOutputs(ctx, first, count, outputs);
}

bool SwSpanFragmentProgram(GlContext& ctx) {
  switch (KindInForce(ctx)) {
    case Kind::kArb: return SwSpanArbProgram(ctx);
    case Kind::kIl: return SwSpanIlProgram(ctx);
    case Kind::kShader: return SwSpanShader(ctx);
    case Kind::kNone: break;
  }
  // True means that no fragment is left, the opposite sense to SwShadeVertexFragment, where false
  // means the fragment was discarded.
  return ctx.pipeline->span.mask.Empty();
}

bool SwShadeVertexFragment(GlContext& ctx, const SwVertex& vertex, SwFragment& fragment) {
  switch (KindInForce(ctx)) {
    case Kind::kArb: return SwFragmentArbProgram(ctx, vertex, fragment);
    case Kind::kIl: return SwFragmentIlProgram(ctx, vertex, fragment);
    case Kind::kShader: return SwFragmentShader(ctx, vertex, fragment);
    case Kind::kNone: break;
  }
  // With nothing to run, the fragment survives with its colour and depth unchanged.
  return true;
}

}  // namespace zrv::gl
