// Whole batches of finished vertices, with as many primitives to a packet as the engine allows.
#include "opengl/layers/common/primitive_checks.h"
#include "opengl/layers/common/software_batches.h"
#include "opengl/layers/g1/draw/primitive_state.h"
#include "opengl/layers/g1/software/primitives.h"
#include "opengl/layers/g1/software/window_packet.h"
#include "opengl/layers/g1/state/emit.h"
#include "opengl/layers/g1/state/shadow_writes.h"
#include "opengl/state/feedback_state.h"
#include "opengl/state/lighting_state.h"
#include "opengl/swrast/prim/assemble.h"

namespace zrv::gl {
namespace {

using g1::PrimitiveCode;

// Whole lines and triangles, and an even number of a strip's. In the largest layout they still fit a fresh stream.
constexpr uint32_t kMaxPacketVertices = 576;
constexpr uint32_t kQuadCorners = 4;

// `Source` answers the vertex at a position of the batch.
template <typename Source>
class RunWriter {
 public:
  RunWriter(GlContext& ctx, const SwVertexBuffer& buffer, Source source, uint32_t count)
      : ctx_(ctx),
        v_(source),
        count_(count),
        flat_(ctx.lighting->shadeModel == GL_FLAT),
        continued_((buffer.passFlags & kBatchContinued) != 0),
        endsHere_((buffer.passFlags & kBatchContinuesLater) == 0) {}

  void Draw(GLenum mode) {
    switch (mode) {
      case GL_POINTS: return Sequence(PrimitiveCode::kPoints, 0);
      case GL_TRIANGLES: return Sequence(PrimitiveCode::kTriangles, 0);
      case GL_TRIANGLE_STRIP: return Sequence(PrimitiveCode::kTriangleStrip, 2);
      case GL_TRIANGLE_FAN: return Fan(false);
      case GL_QUADS: return Quads();
      case GL_QUAD_STRIP: return QuadStrip();
      case GL_POLYGON: return Fan(flat_);
      default: return AnyLines(mode);
    }
  }

 private:
  // Calls send(first, end) for each packet of the positions from `start` on. Two packets share `overlap` of them.
  template <typename Send>
  void ForEachPacket(uint32_t start, uint32_t overlap, Send send) const {
    for (uint32_t first = start, end = 0; end < count_; first = end - overlap) {
      end = std::min(first + kMaxPacketVertices, count_);
      send(first, end);
    }
  }

  void Sequence(PrimitiveCode primitive, uint32_t overlap) const {
    ForEachPacket(0, overlap, [&](uint32_t first, uint32_t end) {
      const G1WindowPacket packet(ctx_, primitive, end - first);
      for (uint32_t i = first; i < end; ++i) packet.Add(v_(i));
    });
  }

  void AnyLines(GLenum mode) const {
    const auto unstippled = G1WithoutPolygonStipple(ctx_);
    if (mode == GL_LINES || !continued_) G1SetLineStippleMode(ctx_, StippledKindOf(mode));
    ctx_.feedback->LineStippleContinues = true;  // A later batch of the strip may have to be clipped.

    if (mode == GL_LINE_LOOP) return LineLoop();
    mode == GL_LINES ? Sequence(PrimitiveCode::kLines, 0) : Sequence(PrimitiveCode::kLineStrip, 1);
  }

  // In a continued loop the first vertex is there only to close it.
  void LineLoop() const {
    ForEachPacket(continued_ ? 1 : 0, 1, [&](uint32_t first, uint32_t end) {
      const bool closes = endsHere_ && end == count_;
      const G1WindowPacket packet(ctx_, PrimitiveCode::kLineStrip, end - first + closes);
      for (uint32_t i = first; i < end; ++i) packet.Add(v_(i));
      if (closes) packet.Add(v_(0));
    });
  }

  void Fan(bool inCentreColor) const {
    const SwVertex& centre = v_(0);
    ForEachPacket(1, 1, [&](uint32_t first, uint32_t end) {
      const G1WindowPacket packet(ctx_, PrimitiveCode::kTriangleFan, 1 + end - first);
      packet.Add(centre);
      for (uint32_t i = first; i < end; ++i) packet.Add(v_(i), inCentreColor ? centre : v_(i));
    });
  }

  // A fan around the second corner, so that the quad is cut along the diagonal from its second corner to its fourth
  // wherever it is drawn.
  void Quads() const {
    for (uint32_t first = 0; first < count_; first += kQuadCorners) {
      const uint32_t last = first + kQuadCorners - 1;
      const G1WindowPacket packet(ctx_, PrimitiveCode::kTriangleFan, kQuadCorners);
      for (uint32_t k = 1; k <= kQuadCorners; ++k) {
        const uint32_t i = first + k % kQuadCorners;
        packet.Add(v_(i), v_(flat_ ? last : i));
      }
    }
  }

  // Each quad is cut along the diagonal from its first corner to its last, as a strip's triangles would not cut it;
  // both triangles end in that last corner, which gives a flat quad its colour.
  void QuadStrip() const {
    constexpr uint32_t kQuadsPerPacket = kMaxPacketVertices / 6;
    const uint32_t quads = count_ < kQuadCorners ? 0 : (count_ - 2) / 2;
    for (uint32_t quad = 0; quad < quads; quad += kQuadsPerPacket) {
      const uint32_t end = std::min(quad + kQuadsPerPacket, quads);
      const G1WindowPacket packet(ctx_, PrimitiveCode::kTriangles, 6 * (end - quad));
      for (uint32_t q = quad; q < end; ++q) {
        const uint32_t first = 2 * q, last = first + kQuadCorners - 1;
        for (const uint32_t i : {first, first + 1, last, first + 2, first, last})
          packet.Add(v_(i), v_(flat_ ? last : i));
      }
    }
  }

  GlContext& ctx_;
  const Source v_;
  const uint32_t count_;
  const bool flat_;
  const bool continued_;  // An earlier batch began the primitive.
  const bool endsHere_;
};

struct Batches {
  template <typename Source>
  static void Draw(GlContext& ctx, const SwVertexBuffer& buffer, GLenum mode, Source source, int32_t count) {
    const uint32_t whole = HwWholePrimitives(mode, count);
    if (whole == 0) return;
    const SwBatchScope scope(ctx);
    RunWriter(ctx, buffer, source, whole).Draw(mode);
  }
};

}  // namespace

SwRenderTables G1BatchRows() { return SwBatchRows<Batches>(); }

}  // namespace zrv::gl
