// Which attributes the engine's vertices have in the current state, and how the vertex format announces them.
#pragma once

#include "opengl/layers/common/packet_codes.h"
#include "opengl/layers/common/packets.h"
#include "opengl/layers/g1/state.h"
#include "opengl/state/source_slots.h"
#include "opengl/state/vertex_blend_state.h"

namespace zrv::gl {

inline constexpr uint32_t kPackedColorWords = 1;

constexpr bool IsTexCoordSource(uint32_t slot) {
  return slot >= kTexCoordSource && slot < kTexCoordSource + g1::kTextureUnits;
}

struct G1VertexNeeds {
  explicit G1VertexNeeds(const GlContext& ctx);

  bool normal;
  bool color;
  bool secondaryColor;
};

// Calls visit(slot) for each attribute, in the order of the vertex format.
template <typename Visitor>
void G1ForEachAttribute(const GlContext& ctx, Visitor visit) {
  const G1DerivedState& derived = G1(ctx).derived;
  const G1VertexNeeds needs(ctx);

  visit(kPositionSource);
  if (ctx.vertexBlend->WeightsPerVertex > 0) visit(kWeightSource);
  if (needs.normal) visit(kNormalSource);
  if (needs.color) visit(kColorSource);
  if (needs.secondaryColor) visit(kSecondaryColorSource);
  for (uint32_t unit = 0; unit < g1::kTextureUnits; ++unit) {
    const G1UnitAnalysis& analysis = derived.texGen.units[unit];
    if (analysis.coordinatesNeeded && !analysis.HardwareTexGen()) visit(kTexCoordSource + unit);
  }
  if (derived.blend.secondStream) visit(kStreamPositionSource);
  if (derived.blend.secondStream && needs.normal) visit(kStreamNormalSource);
}

// The bits of the vertex format for an attribute of that many words.
constexpr uint32_t G1FormatBits(uint32_t slot, uint32_t words) {
  using namespace g1::vertex_format;
  const auto from = [words](uint32_t fewest, uint32_t bits) { return words >= fewest ? bits : 0; };
  switch (slot) {
    case kPositionSource: return from(3, g1::vertex_format::kZ) | from(4, g1::vertex_format::kW);
    case kWeightSource: return Weights::Encode(words);
    case kNormalSource: return kNormal;
    case kColorSource: return words == kPackedColorWords ? kPackedColor : kFloatColor | from(4, kFloatAlpha);
    case kSecondaryColorSource: return words == kPackedColorWords ? kPackedSecondary : kFloatSecondary;
    case kStreamPositionSource: return kSecondXy | from(3, kSecondZ) | from(4, kSecondW);
    case kStreamNormalSource: return kSecondNormal;
    default: return kSt[slot - kTexCoordSource] | from(3, kQ[slot - kTexCoordSource]);
  }
}

// The engine's nearest kind of primitive. A loop has to be closed, and quads go one at a time.
constexpr g1::PrimitiveCode G1PrimitiveOf(GLenum mode) {
  using enum g1::PrimitiveCode;
  return std::array{kPoints,        kLines,       kLineStrip,   kLineStrip,     kTriangles,
                    kTriangleStrip, kTriangleFan, kTriangleFan, kTriangleStrip, kTriangleFan}[mode];
}

// The header, the vertex format and the control word of a draw through the transform engine.
inline constexpr uint32_t kG1DrawHeadWords = PacketWords(g1::kDrawHeadWords);

inline void G1PutDrawHead(PacketWriter out, uint32_t format, g1::PrimitiveCode primitive, g1::VertexWalk walk,
                          uint32_t vertices, uint32_t wordsBehind = 0) {
  using namespace g1::primitive_control;
  out.Put(CommandHeader(Opcode::kDrawArrays, g1::kDrawHeadWords + wordsBehind), format,
          Primitive::Encode(primitive) | Walk::Encode(walk) | kTransformed | Count::Encode(vertices));
}

}  // namespace zrv::gl
