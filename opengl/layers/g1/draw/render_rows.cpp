#include "opengl/base/call_if_set.h"
#include "opengl/base/repeated.h"
#include "opengl/layers/g1/draw/attributes.h"
#include "opengl/layers/g1/draw/rows.h"
#include "opengl/layers/g1/validate/validate.h"
#include "opengl/state/source_slots.h"
#include "opengl/state/staging_state.h"

namespace zrv::gl {
namespace {

// The size codes know only of the calls inside the primitive, but its first vertices may have inherited a longer value.
// The oldest vertex of a batch is its first, or the one that closes a loop.
void WidenForInheritedValue(GlContext& ctx, const AttributeSource& source) {
  uint32_t& sizeCode = ctx.staging->descriptors[source.slot].changeWord;
  const Vec4& first = source.elements[0];
  const Vec4& last = source.elements[ctx.staging->vertexCount - 1];
  const bool hasFourth = first[kW] != 1.0f || last[kW] != 1.0f;

  if (source.slot == kColorSource) {
    if (hasFourth && sizeCode != 0) sizeCode |= kLongFormSeen;
  } else if (source.slot == kStreamPositionSource) {
    if (first[kZ] != 0.0f || last[kZ] != 0.0f) sizeCode |= kShortFormSeen;
    if (hasFourth) sizeCode |= kLongFormSeen;
  } else if (IsTexCoordSource(source.slot) && hasFourth && (sizeCode & kLongFormSeen) == 0) {
    sizeCode |= kLongFormSeen;
    ctx.staging->G1TexFormatChanged = true;
  }
}

// The engine puts out q from the first batch that has one until the first that has not.
void UpdateOutputFormat(GlContext& ctx) {
  const bool pending = std::exchange(ctx.staging->G1TexFormatChanged, false);
  if (std::exchange(G1(ctx).draw.staged.qEmitted, pending) || pending) G1EmitTclOutputFormat(ctx);
}

void G1PrepareBatch(GlContext& ctx) {
  G1StagedBatch& batch = G1(ctx).draw.staged;
  batch.vertexFormat = 0;
  for (AttributeSource& source : batch.sources) {
    WidenForInheritedValue(ctx, source);
    source.format = HwSourceFormat(ctx, source.slot);
    batch.vertexFormat |= G1FormatBits(source.slot, source.format.words);
  }
  if (G1(ctx).derived.texGen.anyCoordinates) UpdateOutputFormat(ctx);
}

void G1RunTexGenThenRender(GlContext& ctx) {
  for (uint32_t unit = 0; unit < g1::kTextureUnits; ++unit) CallIfSet(G1(ctx).draw.staged.texGenProcs[unit], ctx, unit);
  G1PrepareBatch(ctx);
}

constexpr ModeProcs kRenderRow = Repeated<kPrimitiveModes>(&G1PrepareBatch);
constexpr ModeProcs kTexGenRow = Repeated<kPrimitiveModes>(&G1RunTexGenThenRender);

}  // namespace

const ModeProcs& G1ChooseRenderRow(const GlContext& ctx) {
  return G1(ctx).derived.texGen.softwareTexGenUsed ? kTexGenRow : kRenderRow;
}

}  // namespace zrv::gl
