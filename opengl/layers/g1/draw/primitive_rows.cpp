#include "opengl/base/repeated.h"
#include "opengl/layers/common/array_pointers.h"
#include "opengl/layers/common/data_buffer.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g1/draw/attributes.h"
#include "opengl/layers/g1/draw/decompose.h"
#include "opengl/layers/g1/draw/rows.h"
#include "opengl/layers/g1/state.h"
#include "opengl/layers/g1/state/emit.h"
#include "opengl/layers/g1/state/line_stipple.h"
#include "opengl/layers/g1/state/shadow_writes.h"
#include "opengl/state/context_proc.h"
#include "opengl/state/layer_procs.h"
#include "opengl/state/layer_vertex_slots.h"
#include "opengl/state/lighting_enables.h"
#include "opengl/state/lighting_state.h"
#include "opengl/state/polygon_state.h"
#include "opengl/state/raster_enables.h"
#include "opengl/state/staging_state.h"

namespace zrv::gl {
namespace {

using namespace vertex_order;
using g1::PrimitiveCode;

constexpr uint32_t kQuadCorners = 4;
constexpr uint32_t kCarriedVertices = 2;  // Of any polygon mode that carries some.

struct BatchDraw {
  PrimitiveCode primitive;
  VertexOrder order;        // All of it is drawn.
  VertexOrder flatOrder{};  // For the attributes that flat shading binds, unless `order` serves them too.
  uint32_t firstVertex = 0;
};

VertexOrder OrderOf(const AttributeSource& source, const BatchDraw& draw) {
  if (source.format.stride == 0) return G1CopyFirstElement;
  if (!source.flat || draw.flatOrder.empty()) return draw.order;
  return draw.flatOrder.first(std::min(draw.flatOrder.size(), draw.order.size()));
}

void Emit(GlContext& ctx, const BatchDraw& draw) {
  const G1StagedBatch& batch = G1(ctx).draw.staged;
  uint32_t dataWords = 0;
  for (const AttributeSource& source : batch.sources) dataWords += OrderOf(source, draw).size() * source.format.words;
  const uint32_t packetWords = ArrayPointerPacket::Words(batch.sources.size()) + kG1DrawHeadWords;
  if (ctx.layer->ReserveCommandSpace(ctx, packetWords, dataWords) == 0) return;

  LayerDataBuffer& data = *Hw(ctx).data->current;
  ArrayPointerPacket pointers;
  for (const AttributeSource& source : batch.sources) {
    const VertexOrder order = OrderOf(source, draw);
    const auto [stride, words] = source.format;
    pointers.Add(data.DeviceAddressOf(data.write), words, order.size() == draw.order.size() ? stride : 0);
    data.write =
        G1GatherElements(data.write, source.elements + draw.firstVertex, order, words, IsTexCoordSource(source.slot));
  }
  pointers.Write(StreamWriter(ctx));
  G1PutDrawHead(StreamWriter(ctx), batch.vertexFormat, draw.primitive, g1::VertexWalk::kArrays, draw.order.size());
}

uint32_t StagedCount(const GlContext& ctx) { return ctx.staging->vertexCount; }
VertexOrder AsStaged(const GlContext& ctx) { return VertexOrder(kUnchanged).first(StagedCount(ctx)); }

void EmitEachQuad(GlContext& ctx, BatchDraw draw) {
  for (; draw.firstVertex + kQuadCorners <= StagedCount(ctx); draw.firstVertex += kQuadCorners) Emit(ctx, draw);
}

// Leaves out the head of the order when the batch before has drawn it, from the vertices that were carried over.
VertexOrder WithoutRepeats(const GlContext& ctx, VertexOrder order, uint32_t repeated = kCarriedVertices) {
  return order.subspan(G1(ctx).draw.continuesPrimitive ? repeated : 0);
}

// Filled primitives.

void G1EmitVertexBufferDraw(GlContext& ctx) {
  const GLenum mode = ctx.staging->primitiveMode;
  Emit(ctx, {G1PrimitiveOf(mode), AsStaged(ctx), mode == GL_QUAD_STRIP ? G1FlatQuadStripAsStrip : VertexOrder()});
}

void G1EmitQuadsAsStrips(GlContext& ctx) {
  EmitEachQuad(ctx, {PrimitiveCode::kTriangleStrip, G1CopyQuadAsStrip, G1FlatQuad});
}

void G1EmitQuadsAsTriangles(GlContext& ctx) {
  EmitEachQuad(ctx, {PrimitiveCode::kTriangles, G1DecomposeQuad, G1FlatQuad});
}

void G1EmitTriangleList(GlContext& ctx) {
  const auto emit = [&](VertexOrder order, VertexOrder flatOrder = {}) {
    Emit(ctx, {PrimitiveCode::kTriangles, order.first(3 * (StagedCount(ctx) - 2)), flatOrder});
  };
  switch (ctx.staging->primitiveMode) {
    case GL_TRIANGLE_STRIP: return emit(G1DecomposeStrip);
    case GL_TRIANGLE_FAN: return emit(G1DecomposeFan);
    case GL_QUAD_STRIP: return emit(G1DecomposeQuadStrip, G1FlatQuadStripAsTriangles);
    default: return emit(G1DecomposePolygon, G1CopyFirstElement);
  }
}

// Unfilled polygons.

// Of a polygon that takes several batches, only the first starts at vertex 0 and only the last returns to it.
void G1OutlinePolygon(GlContext& ctx) {
  auto closed = kUnchanged;
  closed[StagedCount(ctx)] = 0;
  const VertexOrder order = VertexOrder(closed).first(StagedCount(ctx) + G1(ctx).draw.staged.endsPrimitive);
  Emit(ctx, {PrimitiveCode::kLineStrip, WithoutRepeats(ctx, order, 1)});
}

void G1EmitOutline(GlContext& ctx) {
  const uint32_t count = StagedCount(ctx);
  // The first edge, and then so many for each vertex that follows it.
  const auto emitJoined = [&](VertexOrder order, uint32_t endsPerVertex) {
    Emit(ctx, {PrimitiveCode::kLines, WithoutRepeats(ctx, order.first(2 + endsPerVertex * (count - 2)))});
  };
  switch (ctx.staging->primitiveMode) {
    case GL_TRIANGLES: return Emit(ctx, {PrimitiveCode::kLines, VertexOrder(G1OutlineTriangles).first(2 * count)});
    case GL_TRIANGLE_STRIP: return emitJoined(G1OutlineStrip, 4);
    case GL_TRIANGLE_FAN: return emitJoined(G1OutlineFan, 4);
    case GL_QUADS: return EmitEachQuad(ctx, {PrimitiveCode::kLineStrip, G1OutlineQuad});
    case GL_QUAD_STRIP: return emitJoined(G1OutlineQuadStrip, 3);
    default: return G1OutlinePolygon(ctx);
  }
}

// The polygon stipple is for filled polygons only; the line stipple goes on along the edges. Only a polygon reaches
// here with the line stipple on (the others are the processor's), and its outline is one strip whose pattern starts
// at its first corner.
void G1EmitOutlineStippleOff(GlContext& ctx) {
  const auto unstippled = G1WithoutPolygonStipple(ctx);
  if (!G1(ctx).draw.continuesPrimitive) G1SetLineStippleMode(ctx, StippledLineKind::kStrip);
  G1EmitOutline(ctx);
}

void G1EmitPolygonPoints(GlContext& ctx) {
  const GLenum mode = ctx.staging->primitiveMode;
  const bool independent = mode == GL_TRIANGLES || mode == GL_QUADS;
  Emit(ctx, {PrimitiveCode::kPoints, independent ? AsStaged(ctx) : WithoutRepeats(ctx, AsStaged(ctx))});
}

// The rows.

constexpr ModeProcs RowWith(std::initializer_list<std::pair<GLenum, ContextProc>> exceptions) {
  ModeProcs row = Repeated<kPrimitiveModes>(&G1EmitVertexBufferDraw);
  for (const auto& [mode, emitter] : exceptions) row[mode] = emitter;
  return row;
}

constexpr ModeProcs UnfilledRow(ContextProc emitter) {
  ModeProcs row = RowWith({});
  std::fill(row.begin() + GL_TRIANGLES, row.end(), emitter);
  return row;
}

// A strip would cut each quad of a quad strip along the other diagonal.
constexpr ModeProcs kFillRow = RowWith({{GL_QUADS, G1EmitQuadsAsStrips}, {GL_QUAD_STRIP, G1EmitTriangleList}});
constexpr ModeProcs kFlatLitRow = RowWith({{GL_QUADS, G1EmitQuadsAsTriangles}, {GL_QUAD_STRIP, G1EmitTriangleList}});
// The engine can light a back face only when the triangle has its vertices to itself.
constexpr ModeProcs kTwoSidedRow = RowWith({{GL_TRIANGLE_STRIP, G1EmitTriangleList},
                                            {GL_TRIANGLE_FAN, G1EmitTriangleList},
                                            {GL_QUADS, G1EmitQuadsAsTriangles},
                                            {GL_QUAD_STRIP, G1EmitTriangleList},
                                            {GL_POLYGON, G1EmitTriangleList}});
constexpr ModeProcs kOutlineRow = UnfilledRow(G1EmitOutline);
constexpr ModeProcs kUnstippledOutlineRow = UnfilledRow(G1EmitOutlineStippleOff);
constexpr ModeProcs kPointRow = UnfilledRow(G1EmitPolygonPoints);

}  // namespace

const ModeProcs& G1ChoosePrimitiveRow(const GlContext& ctx) {
  const GLenum mode = ctx.polygon->mode[kFrontFace];
  const bool stippled = G1LineStippleActive(ctx) || ctx.rasterEnables->Has(RasterEnable::kPolygonStipple);
  if (mode == GL_POINT) return kPointRow;
  if (mode == GL_LINE) return stippled ? kUnstippledOutlineRow : kOutlineRow;

  if (!ctx.lightingEnables->Has(LightingEnable::kLighting)) return kFillRow;
  if (ctx.lighting->TwoSidedLighting) return kTwoSidedRow;
  return ctx.lighting->shadeModel == GL_FLAT ? kFlatLitRow : kFillRow;
}

bool G1DrawsUnchanged(const GlContext& ctx, GLenum mode) {
  const bool recolored = mode == GL_QUAD_STRIP && ctx.lighting->shadeModel == GL_FLAT;
  return (*ctx.staging->followUpProcs)[mode] == G1EmitVertexBufferDraw && !recolored;
}

}  // namespace zrv::gl
