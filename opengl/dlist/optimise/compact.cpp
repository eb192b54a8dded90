// From groups of immediate-mode records to geometry nodes.
#include <algorithm>

#include "opengl/context/context.h"
#include "opengl/dlist/optimise/group.h"
#include "opengl/dlist/optimise/passes.h"
#include "opengl/dlist/optimise/rewriter.h"
#include "opengl/state/list_state.h"

namespace zrv::gl {
namespace {

// A group with no more vertices than this becomes a node only to keep a run of nodes unbroken.
constexpr uint32_t kNodeVertexThreshold = 2;

// By mode: the fewest vertices that draw anything.
constexpr uint32_t kFewestVertices[] = {1, 2, 2, 2, 3, 3, 3, 4, 4, 3};

// A node's head, and the attributes that may have to be written out behind it.
constexpr size_t kGrowthPerGroup = sizeof(GeometryNode) + AttributeRecords::kLargestBytes;

template <typename Predicate>
void CopyIf(ListRewriter& out, RecordIterator first, RecordIterator last, Predicate wanted) {
  for (; first != last; ++first) {
    if (wanted(ClassOf(*first))) out.Copy(*first);
  }
}

bool Holds(VertexLayout layout, RecordClass attribute) {
  if (attribute == RecordClass::kNormal) return layout.HasNormal();
  return attribute == RecordClass::kColor ? layout.ColorKind() != NodeColor::kNone : layout.TexCoordSize() != 0;
}

uint32_t OffsetIn(VertexLayout layout, RecordClass attribute) {
  if (attribute == RecordClass::kNormal) return layout.NormalOffset();
  return attribute == RecordClass::kColor ? layout.ColorOffset() : layout.TexCoordOffset();
}

void Interleave(GeometryNode& node, RecordIterator begin, RecordIterator end) {
  const VertexLayout layout = node.layout;
  const uint32_t stride = layout.Stride();
  std::byte* vertex = node.Vertex(0);
  for (RecordIterator record = ++begin; record != end; ++record) {
    const RecordClass kind = ClassOf(*record);
    if (IsVertex(kind)) {
      StoreUnaligned(vertex + kZ * sizeof(float), 0.0f);
      std::memcpy(vertex, record->Payload(), record->PayloadBytes());
      vertex += stride;
    } else if (Holds(layout, kind)) {
      std::memcpy(vertex + OffsetIn(layout, kind), record->Payload(), record->PayloadBytes());
    }
  }
}

// A layer that draws a node from video memory leaves the current attributes alone. So the last ones of a node are
// owed to the list, and are written out as records before anything can see them.
class Compactor {
 public:
  Compactor(ListRewriter& out, ListAnalysis& analysis, bool factorsNormals)
      : out_(out), analysis_(analysis), factorsNormals_(factorsNormals) {}

  void CopyRecord(const ListRecord& record) {
    if (const RecordClass kind = ClassOf(record); IsNodeAttribute(kind)) owed_[kind] = nullptr;
    PayAttributes();
    out_.Copy(record);
    followsNode_ = false;
    factoredNormal_ = nullptr;
  }

  // False when the group is better left as it is.
  bool ReplaceGroup(RecordIterator begin, const UniformGroup& group) {
    if (group.vertexCount < kFewestVertices[group.mode]) {
      KeepAttributesOnly(begin, group.end);
    } else if (group.vertexCount > kNodeVertexThreshold || followsNode_) {
      WriteNode(begin, group);
    } else {
      return false;
    }
    followsNode_ = true;
    --analysis_.groupCount;
    --analysis_.endCount;
    return true;
  }

  // All but those that the layout is about to replace.
  void PayAttributes(VertexLayout next = {}) {
    for (const RecordClass attribute : kNodeAttributes) {
      const ListRecord* owed = std::exchange(owed_[attribute], nullptr);
      if (owed && !Holds(next, attribute)) out_.Copy(*owed);
    }
  }

 private:
  void KeepAttributesOnly(RecordIterator first, RecordIterator last) {
    for (; first != last; ++first) {
      if (IsNodeAttribute(ClassOf(*first))) CopyRecord(*first);
    }
  }

  void WriteNode(RecordIterator begin, const UniformGroup& group) {
    PayAttributes(group.layout);
    owed_ = group.lastAttributes;
    VertexLayout layout = group.layout;
    if (factorsNormals_ && group.hasOneNormal) {
      FactorNormal(*std::exchange(owed_[RecordClass::kNormal], nullptr));
      layout = layout.WithoutNormal();
    } else if (layout.HasNormal()) {
      factoredNormal_ = nullptr;
    }
    const GeometryNode head{
        .mode = static_cast<int32_t>(group.mode), .vertexCount = group.vertexCount, .layout = layout};
    Interleave(out_.AppendNode(head), begin, group.end);
    ++analysis_.nodeCount;
  }

  void FactorNormal(const ListRecord& normal) {
    if (factoredNormal_ && std::memcmp(factoredNormal_->Payload(), normal.Payload(), sizeof(Vec3)) == 0) return;
    out_.Copy(normal);
    factoredNormal_ = &normal;
  }

  ListRewriter& out_;
  ListAnalysis& analysis_;
  const bool factorsNormals_;
  AttributeRecords owed_;
  const ListRecord* factoredNormal_ = nullptr;  // while it is known to be the current normal
  bool followsNode_ = false;                    // or a group that was dropped
};

}  // namespace

void DlHoistGroupAttributes(GlContext& ctx, DisplayList& list, ListAnalysis&) {
  ListRewriter out(ctx, list, 0);
  if (!out) return;
  for (RecordIterator record = list.begin(); record != list.end(); ++record) {
    const std::optional<RecordClass> hoisted =
        ClassOf(*record) == RecordClass::kBegin ? HoistableClassOf(record) : std::nullopt;
    if (hoisted) {
      const RecordIterator begin = record;
      while (!IsVertex(ClassOf(*record))) ++record;
      CopyIf(out, begin, record, [&](RecordClass kind) { return kind == hoisted; });
      CopyIf(out, begin, record, [&](RecordClass kind) { return kind != hoisted; });
    }
    out.Copy(*record);
  }
}

void DlCompactGeometry(GlContext& ctx, DisplayList& list, ListAnalysis& analysis) {
  if (analysis.groupCount != analysis.endCount) return;
  ListRewriter out(ctx, list, analysis.groupCount * kGrowthPerGroup);
  if (!out) return;

  Compactor compactor(out, analysis, ctx.lists->optimizer.factorsNormals);
  for (RecordIterator record = list.begin(); record != list.end(); ++record) {
    const std::optional<UniformGroup> group =
        ClassOf(*record) == RecordClass::kBegin ? UniformGroupAt(record) : std::nullopt;
    if (group && compactor.ReplaceGroup(record, *group)) {
      record = group->end;
    } else {
      compactor.CopyRecord(*record);
    }
  }
  compactor.PayAttributes();
}

}  // namespace zrv::gl
