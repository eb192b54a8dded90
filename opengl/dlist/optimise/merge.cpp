// Making nodes cheaper to draw: joining, indexing and merging. Until the merge, every node is one primitive.
#include <algorithm>
#include <ranges>

#include "opengl/dlist/optimise/passes.h"
#include "opengl/dlist/optimise/record_class.h"
#include "opengl/dlist/optimise/rewriter.h"

namespace zrv::gl {
namespace {

// Joining.

constexpr uint32_t kLongestStripAsLines = 63;
// The last vertex twice, when the count is odd, and the first vertex of the next strip.
constexpr uint32_t kLongestBridge = 3;

// A node takes in its successor only while it has fewer vertices than this.
uint32_t JoinLimit(int32_t mode) {
  // Modes with a limit of 0 never take in a successor, because no vertex count is below it.
  switch (mode) {
    case GL_POINTS:
    case GL_LINES: return 128;
    case GL_TRIANGLES:
    case GL_TRIANGLE_STRIP: return 64;
    default: return 0;
  }
}

// Lines can take in a line strip, because Join cuts it into pairs. The reverse is not allowed, as
// a strip would connect separate lines.
bool CanJoin(const GeometryNode& first, const GeometryNode& second) {
  return first.layout == second.layout && first.vertexCount < JoinLimit(first.mode) &&
         (first.mode == second.mode || (first.mode == GL_LINES && second.mode == GL_LINE_STRIP));
}

// The node at the end of the output, which may still grow.
class OpenNode {
 public:
  // Starts as an empty node, which the first Join fills. It refers to the last node of the output,
  // so it must be given up before another record is appended.
  OpenNode(ListRewriter& out, int32_t mode, VertexLayout layout)
      : out_(out), node_(out.AppendNode({.mode = mode, .layout = layout})) {}

  const GeometryNode& Head() const { return node_; }

  void Join(const GeometryNode& next) {
    if (node_.mode == GL_LINES) DropLeftovers(2);
    if (node_.mode == GL_TRIANGLES) DropLeftovers(3);
    if (node_.mode == GL_TRIANGLE_STRIP && node_.vertexCount != 0) BridgeTo(next);
    if (node_.mode == next.mode) return Append(next, 0, next.vertexCount);
    // A strip a b c d becomes ab, bc, cd, so n vertices turn into 2(n - 1). A strip of fewer than
    // two vertices adds nothing.
    for (uint32_t segment = 0; segment + 1 < next.vertexCount; ++segment) Append(next, segment, 2);
  }

 private:
  // They draw nothing, and would shift every primitive behind them.
  void DropLeftovers(uint32_t perPrimitive) { node_.vertexCount -= node_.vertexCount % perPrimitive; }

  // With triangles that have no area. The next strip starts at an even place, so that it keeps its winding.
  void BridgeTo(const GeometryNode& next) {
    // Taken before the appends, which change vertexCount. A strip of 5 gets its last vertex twice
    // and the next strip's first, so that strip begins at 8; a strip of 4 gets one of each, and
    // the next begins at 6.
    const uint32_t last = node_.vertexCount - 1;
    if (node_.vertexCount % 2 != 0) Append(node_, last, 1);
    Append(node_, last, 1);
    Append(next, 0, 1);
  }

  void Append(const GeometryNode& source, uint32_t first, uint32_t count) {
    // The place has to be worked out before the count grows, and the node resized before the bytes
    // are written. The source may be this same node, when a bridge repeats its last vertex.
    std::byte* place = node_.Vertex(node_.vertexCount);
    node_.vertexCount += count;
    out_.ResizeLastNode(node_);
    std::memcpy(place, source.Vertex(first), size_t{count} * source.layout.Stride());
  }

  ListRewriter& out_;
  GeometryNode& node_;
};

// Indexing.

constexpr uint32_t kIndexLimit = UINT16_MAX + 1;
constexpr size_t kVertexCacheSize = 6;

bool CanIndex(const GeometryNode& node) {
  const bool linesOrTriangles = node.mode == GL_LINES || node.mode == GL_LINE_STRIP || node.mode == GL_TRIANGLES ||
                                node.mode == GL_TRIANGLE_STRIP;
  return linesOrTriangles && node.vertexCount < kIndexLimit;
}

// A vertex that repeats one of the last few distinct ones is given that one's index.
void DlIndexNode(ListRewriter& out, const GeometryNode& plain) {
  GeometryNode head = plain;
  head.indexCount = plain.vertexCount;
  GeometryNode& node = out.AppendNode(head);
  // All vertices are kept, repeated ones too; only the indices are shared. A vertex therefore
  // still has its old number, and the index array is as long as the vertex array.
  std::memcpy(node.Vertex(0), plain.Vertex(0), plain.VertexBytes());

  const size_t stride = plain.layout.Stride();
  const std::byte* vertices = plain.Vertex(0);
  uint16_t* indices = node.Indices();
  std::array<uint16_t, kVertexCacheSize> recent{};
  size_t distinct = 0;
  for (uint32_t k = 0; k < plain.vertexCount; ++k) {
    const auto candidates = std::span(recent).first(std::min(distinct, recent.size()));
    const auto match = std::ranges::find_if(candidates, [&](uint16_t earlier) {
      // Vertices are compared byte by byte over the whole stride, so they match only if every
      // attribute does.
      return std::memcmp(vertices + earlier * stride, vertices + k * stride, stride) == 0;
    });
    // The pairs ab, bc, cd get the indices 0 1 1 3 3 5. `recent` is a ring: the seventh distinct
    // vertex overwrites the first, and a later repeat of that first one counts as new.
    indices[k] = match != candidates.end() ? *match : recent[distinct++ % recent.size()] = static_cast<uint16_t>(k);
  }
  // Fills the spare slot behind an odd number of indices. The budget in DlIndexNodes has one such
  // slot for each node.
  if (plain.vertexCount % 2 != 0) indices[plain.vertexCount] = 0;
}

// Merging.

using NodeRun = std::ranges::subrange<RecordIterator>;

// The first record must be a node, and it always belongs to its own run, so the caller's loop
// moves on.
NodeRun RunFrom(RecordIterator first) {
  const auto& leader = first->As<GeometryNode>();
  return {first, std::find_if_not(first, RecordIterator(), [&](const ListRecord& record) {
            return ClassOf(record) == RecordClass::kNode && record.As<GeometryNode>().layout == leader.layout &&
                   record.As<GeometryNode>().IsIndexed() == leader.IsIndexed();
          })};
}

// Counted from the bytes and not from indexCount, so that the sums agree with what is copied.
uint32_t IndexSlots(const GeometryNode& node) { return static_cast<uint32_t>(node.IndexBytes() / sizeof(uint16_t)); }

GeometryNode MergedHead(NodeRun run) {
  const auto& leader = run.front().As<GeometryNode>();
  GeometryNode head{.primitiveCount = 0, .mode = leader.mode, .layout = leader.layout};
  for (const ListRecord& record : run) {
    const auto& node = record.As<GeometryNode>();
    ++head.primitiveCount;
    if (node.mode != leader.mode) head.mode = GeometryNode::kMixedModes;
    head.vertexCount += node.vertexCount;
    head.indexCount += IndexSlots(node);
  }
  return head;
}

void DlWriteMergedNode(ListRewriter& out, NodeRun run) {
  const GeometryNode head = MergedHead(run);
  if (!head.HasRanges()) return out.Copy(run.front());

  GeometryNode& merged = out.AppendNode(head);
  NodePrimitive primitive;
  for (uint32_t i = 0; const ListRecord& record : run) {
    const auto& node = record.As<GeometryNode>();
    primitive.mode = node.mode;
    primitive.vertexCount = node.vertexCount;
    merged.SetPrimitive(i++, primitive);
    std::memcpy(merged.Vertex(primitive.firstVertex), node.Vertex(0), node.VertexBytes());
    // The indices are copied unchanged and so stay relative to their primitive's firstVertex. That
    // keeps them within 16 bits however many vertices the merged node holds. After a node of 10
    // vertices, the next primitive has firstVertex 10.
    std::memcpy(merged.Indices() + primitive.firstIndex, node.Indices(), node.IndexBytes());
    primitive.firstVertex += node.vertexCount;
    primitive.firstIndex += IndexSlots(node);
  }
}

}  // namespace

void DlJoinNodes(GlContext& ctx, DisplayList& list, ListAnalysis& analysis) {
  // A line strip at most doubles, and any other node gains at most a bridge.
  ListRewriter out(ctx, list, list.totalBytes + analysis.nodeCount * kLongestBridge * kLargestVertexStride);
  if (!out) return;

  std::optional<OpenNode> open;
  for (const ListRecord& record : list) {
    if (ClassOf(record) != RecordClass::kNode) {
      // Nodes are not joined across another kind of record, whose effect must stay between them.
      open.reset();
      out.Copy(record);
      continue;
    }
    const auto& node = record.As<GeometryNode>();
    if (open && CanJoin(open->Head(), node)) {
      --analysis.nodeCount;
    } else if (node.mode == GL_LINE_STRIP && node.vertexCount <= kLongestStripAsLines) {
      // Such a strip opens a node of lines, so that later lines and strips can join it. At 63
      // vertices it becomes 124, still below the limit of 128. Cutting it up repeats the inner
      // vertices, which is why indexing is asked for.
      open.emplace(out, GL_LINES, node.layout);
      analysis.passes |= DL_OPT_INDEX;
    } else {
      open.emplace(out, node.mode, node.layout);
    }
    const uint32_t expected = open->Head().vertexCount + node.vertexCount;
    open->Join(node);
    // Counts only vertices that joining added. A strip of 4 opened as lines expects 4 and gets 6,
    // so 2 are added. When leftovers were dropped, the maximum keeps the unsigned difference at 0,
    // and the total stays high enough to size the indices.
    analysis.totalVertices += std::max(open->Head().vertexCount, expected) - expected;
  }
}

void DlIndexNodes(GlContext& ctx, DisplayList& list, ListAnalysis& analysis) {
  ListRewriter out(ctx, list, (analysis.totalVertices + analysis.nodeCount) * sizeof(uint16_t));
  if (!out) return;
  for (const ListRecord& record : list) {
    if (ClassOf(record) == RecordClass::kNode && CanIndex(record.As<GeometryNode>())) {
      DlIndexNode(out, record.As<GeometryNode>());
    } else {
      out.Copy(record);
    }
  }
}

void DlMergeNodeRuns(GlContext& ctx, DisplayList& list, ListAnalysis& analysis) {
  constexpr size_t kArrayCount = static_cast<size_t>(GeometryNode::Array::kModes) + 1;
  // Makes room for one 32-bit entry in each per-primitive array for every node.
  ListRewriter out(ctx, list, analysis.nodeCount * kArrayCount * sizeof(uint32_t));
  if (!out) return;
  for (RecordIterator record = list.begin(); record != list.end();) {
    if (ClassOf(*record) != RecordClass::kNode) {
      out.Copy(*record++);
      continue;
    }
    const NodeRun run = RunFrom(record);
    DlWriteMergedNode(out, run);
    record = run.end();
  }
}

}  // namespace zrv::gl
