/*
 * Turns batches of vertices into points, lines and triangles for the rasteriser.
 * SwChooseRenderRows puts a table with one function for each GL mode into the vertex buffers. Such
 * a function opens a SwBatchScope and lets an Assembler walk the vertices, taken in a run or
 * through indices. The reject bits in the vertex flags decide whether a primitive is drawn,
 * clipped or dropped, and in the patch style whole triangles are tessellated first. The
 * SwPrepareAndRender functions make the buffers ready, draw, and leave the picked proc in the
 * pipeline until the kind of primitive changes or the batch ends.
 */
#include "opengl/swrast/prim/assemble.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "opengl/base/call_if_set.h"
#include "opengl/state/array_state.h"
#include "opengl/state/array_vertices.h"
#include "opengl/state/curvetta_state.h"
#include "opengl/state/face_materials.h"
#include "opengl/state/feedback_state.h"
#include "opengl/state/geometry_state.h"
#include "opengl/state/patch_enables.h"
#include "opengl/state/pipeline_state.h"
#include "opengl/state/polygon_state.h"
#include "opengl/state/proc_slots.h"
#include "opengl/state/vertex_edge_flag.h"
#include "opengl/state/vertex_flags.h"
#include "opengl/state/vertex_needs.h"
#include "opengl/state/vertex_program_enables.h"
#include "opengl/swrast/buffers/color.h"
#include "opengl/swrast/clip/clip.h"
#include "opengl/swrast/curvetta/curvetta.h"
#include "opengl/swrast/vertex/finish.h"
#include "opengl/swrast/vertex/finish_vertex.h"

namespace zrv::gl {
namespace {

// The two sources of a primitive's vertices: a run of the buffer, and a list of indices into it.
class VertexRun {
 public:
  // Position 0 is the first vertex of the run, not that of the buffer.
  explicit VertexRun(const SwVertexBuffer& buffer) : vertices_(buffer.vertices + buffer.first) {}
  SwVertex& operator[](int32_t position) const { return vertices_[position]; }

 private:
  SwVertex* vertices_;
};

class IndexedVertices {
 public:
  IndexedVertices(const SwVertexBuffer& buffer, const GLuint* indices) : buffer_(buffer), indices_(indices) {
    nowhere_.obj.fill(std::numeric_limits<float>::quiet_NaN());
    nowhere_.clip = nowhere_.obj;
    nowhere_.flags = SW_CLIP_MASK;
  }

  SwVertex& operator[](int32_t position) {
    const uint32_t slot = static_cast<uint32_t>(buffer_.first) + indices_[position];
    return slot < static_cast<uint32_t>(buffer_.count) ? buffer_.vertices[slot] : nowhere_;
  }

 private:
  const SwVertexBuffer& buffer_;
  const GLuint* indices_;
  SwVertex nowhere_{};  // stands for every index outside the buffer; the clippers drop what touches it
};

// The style is fixed at compile time. Filling ignores edge flags, outlining obeys them, and the
// patch style tessellates whole triangles but sends the pieces of quads and polygons on as plain
// triangles.
enum class Style { kFill, kOutline, kCurvetta };

// Whether an edge of a triangle is outlined: as its first vertex's flag says, or regardless.
enum class Edge { kFlagged, kShown, kHidden };

// Changes a vertex's edge flag for the length of a scope. When indices repeat, two overrides may
// hold the same vertex; they end in reverse order, so the flag it had at first is the one that
// remains.
class EdgeOverride {
 public:
  EdgeOverride(SwVertex& vertex, Edge edge) : vertex_(vertex), saved_(vertex.flags & SW_VTX_EDGE) {
    if (edge != Edge::kFlagged) SetBits(vertex.flags, SW_VTX_EDGE, edge == Edge::kShown);
  }
  ~EdgeOverride() { SetBits(vertex_.flags, SW_VTX_EDGE, saved_ != 0); }
  EdgeOverride(const EdgeOverride&) = delete;
  EdgeOverride& operator=(const EdgeOverride&) = delete;

 private:
  SwVertex& vertex_;
  uint32_t saved_;
};

// The material that a corner was given under, if the immediate buffer kept one for it.
const PerFace<MaterialRecord>* KeptMaterial(const GlContext& ctx, const SwVertex& corner) {
  // A corner is known only by its address, so its slot is worked out from that. A vertex that lies
  // before the buffer, between two slots or past the last usable slot has no kept material. The
  // sums are done on integers because the corner may belong to other storage.
  const SwVertexBuffer& buffer = *ctx.vertexBuffer;
  if (!buffer.anyMaterialKept || buffer.vertices == nullptr) return nullptr;
  const auto at = reinterpret_cast<uintptr_t>(&corner), start = reinterpret_cast<uintptr_t>(buffer.vertices);
  if (at < start || (at - start) % sizeof(SwVertex) != 0) return nullptr;
  const uintptr_t slot = (at - start) / sizeof(SwVertex);
  const auto slots = static_cast<uintptr_t>(std::min(buffer.capacity, kSwImmediateCapacity));
  return slot < slots && buffer.materialKept[slot] ? &buffer.keptMaterials[slot] : nullptr;
}

void DrawPatch(GlContext& ctx, const SwVertex& a, const SwVertex& b, const SwVertex& c) {
  // The scratch arrays serve one patch after another, so a patch has to be drawn before the next
  // is tessellated.
  const CurvettaScratchSpace& scratch = ctx.arrays->CurvettaScratch;
  const auto level = static_cast<int32_t>(ctx.pnTriangles->level);
  const PatchSize size = SwTessellatePNTriangle(ctx, level, a, b, c, scratch.vertices, scratch.indices);
  // Where a material changed inside the primitive, each corner brings its own.
  const std::array kept{KeptMaterial(ctx, a), KeptMaterial(ctx, b), KeptMaterial(ctx, c)};
  if (std::ranges::none_of(kept, [](const auto* material) { return material != nullptr; })) {
    return SwDrawPNTriangles(ctx, scratch.vertices, scratch.indices, size);
  }
  PatchCornerMaterials corners;
  // A corner without a kept material takes the one in force. It is copied now because drawing the
  // patch changes the materials in the context.
  for (size_t i = 0; i < corners.size(); ++i) corners[i] = kept[i] ? *kept[i] : ctx.faceMaterials->materials;
  SwDrawPNTriangles(ctx, scratch.vertices, scratch.indices, size, &corners);
}

// Walks `count` vertices of a source as one kind of primitive.
template <Style kStyle, typename Source>
class Assembler {
 public:
  Assembler(GlContext& ctx, const SwVertexBuffer& buffer, Source& source, int32_t count)
      : ctx_(ctx),
        v_(source),
        count_(count),
        continued_((buffer.passFlags & kBatchContinued) != 0),
        endsHere_((buffer.passFlags & kBatchContinuesLater) == 0) {}

  void Draw(GLenum mode) {
    switch (mode) {
      case GL_POINTS: return Points();
      case GL_LINES: return Lines();
      case GL_LINE_LOOP: return LineLoop();
      case GL_LINE_STRIP: return LineStrip();
      case GL_TRIANGLES: return Triangles();
      case GL_TRIANGLE_STRIP: return TriangleStrip();
      case GL_TRIANGLE_FAN: return TriangleFan();
      case GL_QUADS: return Quads();
      case GL_QUAD_STRIP: return QuadStrip();
      // The modes are instantiated from 0 to kPrimitiveModes - 1, so GL_POLYGON is what remains.
      default: return Polygon();
    }
  }

 private:
  using enum Edge;

  void Points() {
    const uint32_t needs = SwFrontNeeds(ctx_);
    for (int32_t i = 0; i < count_; ++i) {
      SwVertex& vertex = v_[i];
      if (vertex.flags & SW_PRIM_REJECT_MASK) continue;
      SwFinishVertex(ctx_, vertex, needs);
      ctx_.pipeline->RenderPoint(ctx_, vertex);
    }
  }

  void Lines() {
    // Each pair starts a new stipple pattern, and an odd vertex at the end is ignored: five
    // vertices give two lines.
    for (int32_t i = 1; i < count_; i += 2) {
      RestartStipple();
      Line(v_[i - 1], v_[i]);
    }
  }

  void LineStrip(int32_t start = 0) {
    if (!continued_) RestartStipple();
    for (int32_t i = start + 1; i < count_; ++i) Line(v_[i - 1], v_[i]);
  }

  // In a continued loop the first vertex is there only to close it.
  void LineLoop() {
    // For a continued batch of four vertices this draws 1-2 and 2-3, and then 3-0 if the loop ends
    // here. Starting at 0 would draw a false line from the first vertex of the loop.
    LineStrip(continued_ ? 1 : 0);
    if (endsHere_) Line(v_[count_ - 1], v_[0]);
  }

  void Triangles() {
    for (int32_t i = 2; i < count_; i += 3) WholeTriangle(v_[i - 2], v_[i - 1], v_[i], kFlagged);
  }

  void TriangleStrip() {
    for (int32_t i = 2; i < count_; ++i) {
      // Every other triangle swaps its first two vertices to keep the winding: the first is (0, 1,
      // 2), the next (2, 1, 3). The newest vertex stays last and so provokes.
      const int32_t odd = i & 1;
      WholeTriangle(v_[i - 2 + odd], v_[i - 1 - odd], v_[i], kShown);
    }
  }

  void TriangleFan() {
    for (int32_t i = 2; i < count_; ++i) WholeTriangle(v_[0], v_[i - 1], v_[i], kShown);
  }

  void Quads() {
    for (int32_t i = 3; i < count_; i += 4) {
      BeginPolygon(v_[i]);
      if (OutlinedWhole(std::array{&v_[i - 3], &v_[i - 2], &v_[i - 1], &v_[i]})) continue;
      // The quad 0, 1, 2, 3 is cut from 1 to 3 into (0, 1, 3) and (1, 2, 3). The cut is hidden in
      // both halves so that an outline doesn't show it, and both have the provoking vertex last.
      Triangle(v_[i - 3], v_[i - 2], v_[i], kFlagged, kHidden, kFlagged);
      Triangle(v_[i - 2], v_[i - 1], v_[i], kFlagged, kFlagged, kHidden);
    }
  }

  void QuadStrip() {
    for (int32_t i = 3; i < count_; i += 2) {
      BeginPolygon(v_[i]);
      // A strip delivers its vertices in zigzag, so the way round the first quad is 0, 1, 3, 2.
      const std::array corners{&v_[i - 3], &v_[i - 2], &v_[i], &v_[i - 1]};
      if (kStyle == Style::kOutline) {
        // All sides of a strip's quad are outlined whatever the vertex flags say. The clipper
        // reads those flags, so they are forced for the length of this block only.
        const EdgeOverride first(*corners[0], kShown), second(*corners[1], kShown), third(*corners[2], kShown),
            fourth(*corners[3], kShown);
        if (OutlinedWhole(corners)) continue;
      }
      Triangle(v_[i - 3], v_[i - 2], v_[i], kShown, kShown, kHidden);
      Triangle(v_[i - 1], v_[i - 3], v_[i], kShown, kHidden, kShown);
    }
  }

  void Polygon() {
    ctx_.pipeline->provokingVertex = &v_[0];
    if (kStyle == Style::kOutline && !continued_) RestartStipple();
    // Clipping as one needs all the corners at once, so it is tried only for a polygon that lies
    // in this batch from start to end and fits the local array.
    if (kStyle == Style::kOutline && !continued_ && endsHere_ && count_ <= kSwImmediateCapacity) {
      std::array<SwVertex*, kSwImmediateCapacity> corners;
      for (int32_t i = 0; i < count_; ++i) corners[i] = &v_[i];
      if (OutlinedWhole(std::span(corners.data(), static_cast<size_t>(count_)))) return;
    }
    for (int32_t i = 2; i < count_; ++i) {
      const bool opens = i == 2 && !continued_;
      const bool closes = i == count_ - 1 && endsHere_;
      // Only the side between the two newer vertices is always an edge of the polygon. With five
      // vertices the fan is (0, 1, 2), (0, 2, 3), (0, 3, 4): side 0-1 counts in the first and side
      // 4-0 in the last, while the others through vertex 0 are cuts and stay hidden.
      Triangle(v_[0], v_[i - 1], v_[i], opens ? kFlagged : kHidden, kFlagged, closes ? kFlagged : kHidden);
    }
  }

  void RestartStipple() { ctx_.feedback->LineStippleContinues = false; }

  // An outlined polygon that the planes cut is clipped as one, so that the edges they make across it are drawn whole;
  // its corners' edge flags say which of its own edges are. False when it is left to its triangles.
  bool OutlinedWhole(std::span<SwVertex* const> corners) {
    if constexpr (kStyle != Style::kOutline) return false;
    uint32_t any = 0, all = SW_PRIM_REJECT_MASK;
    for (const SwVertex* corner : corners) {
      any |= corner->flags;
      all &= corner->flags;
    }
    // True means that nothing is left to draw, either because one reject bit covers all corners or
    // because SwClipOutline has dealt with the polygon. With no reject bit at all the triangles
    // can be drawn as they are.
    if ((any & SW_PRIM_REJECT_MASK) == 0) return false;
    return (all & SW_PRIM_REJECT_MASK) != 0 || SwClipOutline(ctx_, corners, any & SW_PRIM_REJECT_MASK);
  }

  void BeginPolygon(SwVertex& provoking) {
    ctx_.pipeline->provokingVertex = &provoking;
    if constexpr (kStyle == Style::kOutline) RestartStipple();
  }

  void Line(SwVertex& a, SwVertex& b) {
    ctx_.pipeline->provokingVertex = &b;
    // The vertices are finished here only when both are free of reject bits. A line with a bit
    // common to both ends is dropped, and what remains goes to the clipper.
    if (((a.flags | b.flags) & SW_PRIM_REJECT_MASK) == 0) {
      const uint32_t needs = SwFrontNeeds(ctx_);
      SwFinishVertex(ctx_, a, needs);
      SwFinishVertex(ctx_, b, needs);
      ctx_.pipeline->RenderLine(ctx_, a, b);
    } else if ((a.flags & b.flags & SW_PRIM_REJECT_MASK) == 0) {
      ctx_.geometry->ClipLine(ctx_, a, b);
    }
  }

  // A triangle that is a polygon by itself. Only these become patches.
  void WholeTriangle(SwVertex& a, SwVertex& b, SwVertex& c, Edge edges) {
    // The provoking vertex is set for patches too, but SwDrawPNTriangles then replaces it for each
    // small triangle.
    BeginPolygon(c);
    kStyle == Style::kCurvetta ? DrawPatch(ctx_, a, b, c) : Triangle(a, b, c, edges, edges, edges);
  }

  void Triangle(SwVertex& a, SwVertex& b, SwVertex& c, Edge ab, Edge bc, Edge ca) {
    if constexpr (kStyle == Style::kFill) {
      SwSubmitTriangle(ctx_, a, b, c);
    } else {
      // Beside patches no pass has run, and the polygon mode may be anything.
      if constexpr (kStyle == Style::kCurvetta) {
        for (SwVertex* vertex : {&a, &b, &c}) SwFinishVertex(ctx_, *vertex, ctx_.needs->VertexNeeds);
      }
      // The overrides have to last through the submission, since the flags are read there. Each
      // side belongs to the vertex it starts from.
      const EdgeOverride first(a, ab), second(b, bc), third(c, ca);
      SwSubmitTriangle(ctx_, a, b, c);
    }
  }

  GlContext& ctx_;
  Source& v_;
  const int32_t count_;
  const bool continued_;  // an earlier batch began the primitive
  const bool endsHere_;
};

// The vertices that the first primitive of a mode takes. Points go through the motions even when there are none.
constexpr std::array<int32_t, kPrimitiveModes> kFewestVertices{0, 2, 2, 2, 3, 3, 3, 4, 4, 3};

template <Style kStyle, GLenum kMode, typename Source>
void Assemble(GlContext& ctx, const SwVertexBuffer& buffer, Source source, int32_t count) {
  // Returning before the scope opens means that too short a batch never asks for buffer access.
  // The walkers rely on this check: LineLoop reads the vertex at count - 1 and Polygon the one at
  // 0.
  if (count < kFewestVertices[kMode]) return;
  const SwBatchScope scope(ctx);
  // The Assembler keeps a reference to the source, which as a parameter of this function outlives
  // it.
  Assembler<kStyle, Source>(ctx, buffer, source, count).Draw(kMode);
}

template <Style kStyle, GLenum kMode>
void SwRender(GlContext& ctx, SwVertexBuffer& buffer) {
  Assemble<kStyle, kMode>(ctx, buffer, VertexRun(buffer), buffer.flushCount);
}

template <Style kStyle, GLenum kMode>
void SwDrawIndexed(GlContext& ctx, SwVertexBuffer& buffer, int32_t count, const GLuint* indices) {
  Assemble<kStyle, kMode>(ctx, buffer, IndexedVertices(buffer, indices), count);
}

template <Style kStyle, typename = std::make_integer_sequence<GLenum, kPrimitiveModes>>
struct Rows;

template <Style kStyle, GLenum... kModes>
struct Rows<kStyle, std::integer_sequence<GLenum, kModes...>> {
  // The pack runs through the modes in ascending order, so a GL mode is itself the subscript of
  // its function.
  static constexpr SwBatchProc kDirect[]{SwRender<kStyle, kModes>...};
  static constexpr SwIndexedBatchProc kIndexed[]{SwDrawIndexed<kStyle, kModes>...};
  static constexpr SwRenderTables kTables{kDirect, kDirect, kIndexed, kIndexed};
};

void ResetPrimitiveEntries(SwPipelineState& pipeline) {
  pipeline.RenderPoint = pipeline.RenderPointEntry;
  pipeline.RenderLine = pipeline.RenderLineEntry;
  pipeline.RenderTriangle = pipeline.RenderTriangleEntry;
}

template <auto kEntry, auto kPicked, typename... Vertices>
void PrepareAndRender(GlContext& ctx, Vertices&... vertices) {
  ctx.procs->FlushForCpuAccess(ctx);
  SwSyncFrontIfDrawn(ctx);

  SwPipelineState& pipeline = *ctx.pipeline;
  (pipeline.*kPicked)(ctx, vertices...);
  // This also puts the other two kinds back to their entries. When triangles follow points, the
  // next point goes through its entry again.
  ResetPrimitiveEntries(pipeline);
  pipeline.*kEntry = pipeline.*kPicked;
}

}  // namespace

constinit const SwRenderTables kSwFillRows = Rows<Style::kFill>::kTables;
constinit const SwRenderTables kSwOutlineRows = Rows<Style::kOutline>::kTables;
constinit const SwRenderTables kSwCurvettaRows = Rows<Style::kCurvetta>::kTables;

void SwSetRenderTables(GlContext& ctx, const SwRenderTables& tables) {
  // The assignment goes through the base class, so it replaces the tables alone and leaves the
  // vertices and counts of both buffers untouched.
  static_cast<SwRenderTables&>(*ctx.vertexBuffer) = tables;
  static_cast<SwRenderTables&>(ctx.arrayVertices->ArrayVertexBuffer) = tables;
}

void SwChooseRenderRows(GlContext& ctx) {
  // The tessellator's vertices are transformed by fixed function, which must not stand in for a program.
  const bool patches = ctx.patchEnables->Has(PatchEnable::kPnTriangles) &&
                       !ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading);
  // Both faces have to be filled. With GL_FILL in front and GL_LINE at the back the outline tables
  // are chosen, and patches take precedence over either.
  const bool filled = ctx.polygon->mode == PerFace<GLenum>{GL_FILL, GL_FILL};
  SwSetRenderTables(ctx, patches ? kSwCurvettaRows : filled ? kSwFillRows : kSwOutlineRows);
}

void SwSubmitTriangle(GlContext& ctx, SwVertex& a, SwVertex& b, SwVertex& c) {
  // The union of the codes tells the clipper which bits occur. If a has one bit and b another,
  // nothing is common and the triangle is clipped; if all three share a bit, it is dropped.
  const uint32_t codes = (a.flags | b.flags | c.flags) & SW_PRIM_REJECT_MASK;
  if (codes == 0) {
    ctx.pipeline->RenderTriangle(ctx, a, b, c);
  } else if ((a.flags & b.flags & c.flags & SW_PRIM_REJECT_MASK) == 0) {
    ctx.geometry->ClipTriangle(ctx, a, b, c, codes);
  }
}

SwBatchScope::SwBatchScope(GlContext& ctx) : ctx_(ctx) { CallIfSet(ctx.procs->BeginDrawBufferAccessProc, ctx); }

SwBatchScope::~SwBatchScope() {
  // Access ends before the entries are reset, and the reset makes the first primitive of the next
  // batch go through preparation again.
  CallIfSet(ctx_.procs->EndDrawBufferAccessProc, ctx_);
  ResetPrimitiveEntries(*ctx_.pipeline);
}

void SwPrepareAndRenderPoint(GlContext& ctx, SwVertex& vertex) {
  PrepareAndRender<&SwPipelineState::RenderPoint, &SwPipelineState::PointProc>(ctx, vertex);
}

void SwPrepareAndRenderLine(GlContext& ctx, SwVertex& first, SwVertex& second) {
  PrepareAndRender<&SwPipelineState::RenderLine, &SwPipelineState::LineProc>(ctx, first, second);
}

void SwPrepareAndRenderTriangle(GlContext& ctx, SwVertex& a, SwVertex& b, SwVertex& c) {
  PrepareAndRender<&SwPipelineState::RenderTriangle, &SwPipelineState::TriangleProc>(ctx, a, b, c);
}

}  // namespace zrv::gl
