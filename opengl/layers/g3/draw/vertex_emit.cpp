#include "opengl/layers/g3/draw/vertex_emit.h"

#include <utility>

#include "opengl/kernel/device/flush.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g3/draw/pass_through.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/g3_packets.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/lighting_state.h"
#include "opengl/state/pipeline_state.h"
#include "opengl/state/vertex.h"
#include "opengl/state/vertex_needs.h"
#include "opengl/swrast/vertex/finish.h"
#include "opengl/swrast/vertex/finish_vertex.h"

namespace zrv::gl {
namespace {

using namespace g3::vertex_layout;

using g3::kInlineVertices;
// The engine's codes of the three primitives that go one to a packet.
constexpr uint32_t kPoints = g3::kPrimitiveCodes[GL_POINTS], kLines = g3::kPrimitiveCodes[GL_LINES],
                   kTriangles = g3::kPrimitiveCodes[GL_TRIANGLES];

constexpr uint32_t WordsOf(uint32_t index) {
  const uint32_t bits = index % kPerUnit;
  return 8 + 3 * (bits & kSecondary) + (bits & kPointSize) / kPointSize + (bits & kFog) / kFog +
         7 * ((bits & kBackColors) / kBackColors) + 4 * (index / kPerUnit);
}

Vec3 Rgb(const Color& c) { return {c[kRed], c[kGreen], c[kBlue]}; }

// Straight-line copies: the sets of coordinates are a fixed number of rounds, by the units that carry them.
template <uint32_t kIndex>
void EmitVertex(GlContext& ctx, const SwVertex& vertex, const SwVertex& colored) {
  constexpr uint32_t kBits = kIndex % kPerUnit;
  constexpr uint32_t kUnits = kIndex / kPerUnit;
  constexpr bool kTwoSided = (kBits & kBackColors) != 0;
  PacketWriter out = StreamWriter(ctx);
  out.Put(vertex.clip);
  if constexpr ((kBits & kPointSize) != 0) out.Put(vertex.pointSize);
  const Face face = kTwoSided ? kFrontFace : colored.colorSet;
  out.Put(colored.Primary(face));
  if constexpr ((kBits & kSecondary) != 0) out.Put(Rgb(colored.Secondary(face)));
  if constexpr ((kBits & kFog) != 0) out.Put(vertex.fogFactor);
  if constexpr (kTwoSided) out.Put(colored.backColor, Rgb(colored.backSecondary));
  const auto& units = G3(ctx).softwareLayout.texCoordUnits;
  [&]<size_t... kUnit>(std::index_sequence<kUnit...>) { (out.Put(vertex.texCoord[units[kUnit]]), ...); }
  (std::make_index_sequence<kUnits>());
}

// Fog goes only with the secondary colour, as its fourth word, and back colours only with it too.
template <uint32_t kIndex>
constexpr G3VertexLayout Describe() {
  constexpr uint32_t kBits = kIndex % kPerUnit;
  constexpr bool kWithoutSecondary = (kBits & kSecondary) == 0;
  if constexpr (kWithoutSecondary && (kBits & kBackColors) != 0) return {};
  if constexpr (kWithoutSecondary && (kBits & kFog) != 0) return {WordsOf(kIndex), nullptr};
  return {WordsOf(kIndex), EmitVertex<kIndex>};
}

void PutPrimitive(GlContext& ctx, uint32_t code, std::initializer_list<std::pair<const SwVertex*, const SwVertex*>> v) {
  G3RestoreDrawState(ctx);
  const G3VertexLayout& layout = G3CurrentVertexLayout(ctx);
  const auto n = static_cast<uint32_t>(v.size());
  if (ctx.cursor->FreeDwords() < n * layout.words + 2) KifFlushCommandBuffer(ctx);
  G3PutDrawHead(ctx, code, n, layout.words);
  for (const auto& [vertex, colored] : v) layout.emit(ctx, *vertex, *colored);
}

}  // namespace

constexpr std::array<G3VertexLayout, kCount> kG3VertexLayouts =
    []<uint32_t... kIndex>(std::integer_sequence<uint32_t, kIndex...>) {
  return std::array{Describe<kIndex>()...};
}
(std::make_integer_sequence<uint32_t, kCount>());

const G3VertexLayout& G3CurrentVertexLayout(const GlContext& ctx) {
  return kG3VertexLayouts[G3(ctx).softwareLayout.index];
}

void G3PutDrawHead(GlContext& ctx, uint32_t control, uint32_t vertices, uint32_t words) {
  StreamWriter(ctx).Put(CommandHeader(g3::kDrawImmediate, 1 + vertices * words),
                        vertices << g3::kVertexCountShift | kInlineVertices | control);
}

void G3EmitPoint(GlContext& ctx, SwVertex& vertex) { PutPrimitive(ctx, kPoints, {{&vertex, &vertex}}); }

void G3EmitLine(GlContext& ctx, SwVertex& a, SwVertex& b) { PutPrimitive(ctx, kLines, {{&a, &a}, {&b, &b}}); }

void G3EmitTriangle(GlContext& ctx, SwVertex& a, SwVertex& b, SwVertex& c) {
  if (ctx.lighting->shadeModel == GL_SMOOTH) return PutPrimitive(ctx, kTriangles, {{&a, &a}, {&b, &b}, {&c, &c}});
  const SwVertex* provoking = ctx.pipeline->provokingVertex;
  PutPrimitive(ctx, kTriangles, {{&a, provoking}, {&b, provoking}, {&c, provoking}});
}

void G3SetupTriangle(GlContext& ctx, SwVertex& a, SwVertex& b, SwVertex& c) {
  uint32_t needs = SwFrontNeeds(ctx) | ctx.needs->faceLitBit[kBackFace];
  if (ctx.lighting->shadeModel != GL_SMOOTH) {
    SwFinishVertex(ctx, *ctx.pipeline->provokingVertex, needs);
    needs = ctx.needs->VertexNeeds;
  }
  for (SwVertex* corner : {&a, &b, &c}) SwFinishVertex(ctx, *corner, needs);
  ctx.pipeline->FillTriangle(ctx, a, b, c);
}

}  // namespace zrv::gl
