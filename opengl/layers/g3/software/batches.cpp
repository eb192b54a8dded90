#include "opengl/layers/g3/software/batches.h"

#include <algorithm>

#include "opengl/context/context.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/layers/common/primitive_checks.h"
#include "opengl/layers/common/software_batches.h"
#include "opengl/layers/g3/draw/pass_through.h"
#include "opengl/layers/g3/draw/vertex_emit.h"
#include "opengl/layers/g3/g3_packets.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/lighting_state.h"
#include "opengl/swrast/prim/assemble.h"

namespace zrv::gl {
namespace {

// The engine's primitive codes of the packets.
using g3::kPrimitiveCodes;
constexpr uint32_t kPoints = kPrimitiveCodes[GL_POINTS];
constexpr uint32_t kLines = kPrimitiveCodes[GL_LINES];
constexpr uint32_t kLineStrip = kPrimitiveCodes[GL_LINE_STRIP];
constexpr uint32_t kTriangles = kPrimitiveCodes[GL_TRIANGLES];
constexpr uint32_t kFan = kPrimitiveCodes[GL_TRIANGLE_FAN];
constexpr uint32_t kStrip = kPrimitiveCodes[GL_TRIANGLE_STRIP];
constexpr uint32_t kQuad = kPrimitiveCodes[GL_QUADS];
constexpr uint32_t kQuadStrip = kPrimitiveCodes[GL_QUAD_STRIP];
constexpr uint32_t kPolygon = kPrimitiveCodes[GL_POLYGON];

constexpr uint32_t kQuadCorners = 4;
// Packets of lines, triangles and strips of quads hold whole primitives when their vertices are a multiple of this.
constexpr uint32_t kWholeStep = 12;

// `Source` answers the vertex at a position of the batch.
template <typename Source>
class BatchWriter {
 public:
  BatchWriter(GlContext& ctx, const SwVertexBuffer& buffer, Source source, uint32_t count)
      : ctx_(ctx),
        layout_(G3CurrentVertexLayout(ctx)),
        v_(source),
        count_(count),
        flat_(ctx.lighting->shadeModel != GL_SMOOTH),
        continued_((buffer.passFlags & kBatchContinued) != 0),
        endsHere_((buffer.passFlags & kBatchContinuesLater) == 0) {}

  void Draw(GLenum mode) {
    switch (mode) {
      case GL_POINTS: return Sequence(kPoints, 0);
      case GL_LINES: return Sequence(kLines, 0);
      case GL_LINE_LOOP: return LineLoop();
      case GL_LINE_STRIP: return Sequence(kLineStrip, 1);
      case GL_TRIANGLES: return Sequence(kTriangles, 0);
      case GL_TRIANGLE_STRIP: return Sequence(kStrip, 2);
      case GL_TRIANGLE_FAN: return Fan(kFan, false);
      case GL_QUADS: return Quads();
      case GL_QUAD_STRIP: return QuadStrip();
      default: return Fan(kPolygon, flat_);
    }
  }

 private:
  // Room for a packet of `vertices`, and how many of up to that many fit it; at least one step.
  uint32_t Room(uint32_t vertices, uint32_t extra, uint32_t step) const {
    const uint32_t words = layout_.words;
    const auto fits = [&](uint32_t n) { return ctx_.cursor->FreeDwords() >= (n + extra) * words + 2; };
    const uint32_t headerLimit = kMaxPacketDataWords / words - extra;
    uint32_t n = std::min(vertices, headerLimit);
    if (!fits(n)) KifFlushCommandBuffer(ctx_);
    if (!fits(n)) {
      const auto room = static_cast<uint32_t>((ctx_.cursor->FreeDwords() - 2) / words);
      n = std::max(2 * step, (room - extra) / step * step);
    }
    return n;
  }

  // Besides `extra` vertices: a fan's centre, or the first vertex that closes a loop.
  uint32_t PacketVertices(uint32_t step, uint32_t extra = 0) const {
    const uint32_t headerLimit = ((kMaxPacketDataWords - 1) / layout_.words - extra) / step * step;
    return std::min(kG3MaxPacketVertices, headerLimit);
  }

  void Put(const SwVertex& vertex, const SwVertex& colored) const { layout_.emit(ctx_, vertex, colored); }
  void Put(const SwVertex& vertex) const { Put(vertex, vertex); }

  // Packets of the vertices from `start` on; two packets share `overlap` of them.
  void Sequence(uint32_t code, uint32_t overlap) const {
    const uint32_t step = overlap == 0 ? kWholeStep : 2;
    for (uint32_t first = 0, end = 0; end < count_; first = end - overlap) {
      const uint32_t n = Room(std::min(count_ - first, PacketVertices(step)), 0, step);
      end = first + n;
      G3PutDrawHead(ctx_, code, n, layout_.words);
      for (uint32_t i = first; i < end; ++i) Put(v_(i));
    }
  }

  // Each packet is a strip; the one that ends the batch also takes the first vertex again, unless a later batch
  // goes on with the loop. In a continued loop the first vertex is there only to close it.
  void LineLoop() const {
    const uint32_t start = continued_ ? 1 : 0;
    if (continued_ && count_ < 3) return;
    for (uint32_t first = start, end = 0; end < count_; first = end - 1) {
      const uint32_t n = Room(std::min(count_ - first, PacketVertices(1, 1)), 1, 1);
      end = first + n;
      const bool closes = endsHere_ && end == count_;
      G3PutDrawHead(ctx_, kLineStrip, n + closes, layout_.words);
      for (uint32_t i = first; i < end; ++i) Put(v_(i));
      if (closes) Put(v_(0));
    }
  }

  // Every packet begins with the centre; two packets share one vertex of the rim.
  void Fan(uint32_t code, bool inCentreColor) const {
    const SwVertex& centre = v_(0);
    for (uint32_t first = 1, end = 1; end < count_; first = end - 1) {
      const uint32_t n = Room(std::min(count_ - first, PacketVertices(1, 1)), 1, 1);
      end = first + n;
      G3PutDrawHead(ctx_, code, n + 1, layout_.words);
      Put(centre);
      for (uint32_t i = first; i < end; ++i) Put(v_(i), inCentreColor ? centre : v_(i));
    }
  }

  void Quads() const {
    for (uint32_t first = 0; first < count_; first += kQuadCorners) {
      const uint32_t last = first + kQuadCorners - 1;
      Room(kQuadCorners, 0, kQuadCorners);
      G3PutDrawHead(ctx_, kQuad, kQuadCorners, layout_.words);
      for (uint32_t i = first; i <= last; ++i) Put(v_(i), v_(flat_ ? last : i));
    }
  }

  // Flat, each quad takes the colour of its last vertex, the second of the pair that closes it.
  void QuadStrip() const {
    for (uint32_t first = 0, end = 0; end < count_; first = end - 2) {
      const uint32_t n = Room(std::min(count_ - first, PacketVertices(2)), 0, 2);
      end = first + n;
      G3PutDrawHead(ctx_, kQuadStrip, n, layout_.words);
      for (uint32_t i = first; i < end; ++i) {
        Put(v_(i), flat_ ? v_(std::max(i | 1, first + kQuadCorners - 1)) : v_(i));
      }
    }
  }

  GlContext& ctx_;
  const G3VertexLayout& layout_;
  const Source v_;
  const uint32_t count_;
  const bool flat_;
  const bool continued_;
  const bool endsHere_;
};

struct Batches {
  template <typename Source>
  static void Draw(GlContext& ctx, const SwVertexBuffer& buffer, GLenum mode, Source source, int32_t count) {
    const uint32_t whole = HwWholePrimitives(mode, static_cast<uint32_t>(std::max(count, 0)));
    if (whole == 0 && mode != GL_POINTS) return;
    const SwBatchScope scope(ctx);
    G3RestoreDrawState(ctx);
    if (whole != 0) BatchWriter(ctx, buffer, source, whole).Draw(mode);
  }
};

}  // namespace

SwRenderTables G3SoftwareBatchRows() { return SwBatchRows<Batches>(); }

}  // namespace zrv::gl
