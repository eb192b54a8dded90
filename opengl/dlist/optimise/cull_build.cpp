// Putting bounding volumes around a list's geometry: one branch over all of it, or boxes around its long runs.
#include <ranges>

#include "opengl/dlist/optimise/cull_data.h"
#include "opengl/dlist/optimise/passes.h"
#include "opengl/dlist/optimise/record_class.h"
#include "opengl/dlist/optimise/rewriter.h"

namespace zrv::gl {
namespace {

using Records = std::ranges::subrange<RecordIterator>;

constexpr size_t kBoxRecordBytes = ListRecord::SizeFor(DL_OP_CULL_BOX, sizeof(CullBox));

// Boxes are placed and chunks are cut only ahead of such records, because a box ahead of a loose
// vertex or a glEnd would stand inside a primitive.
bool StartsGeometry(const ListRecord& record) {
  const RecordClass kind = ClassOf(record);
  return kind == RecordClass::kBegin || kind == RecordClass::kNode || kind == RecordClass::kRectangle;
}

// Visits points whose hull holds the record's geometry, and answers how many vertices it counts as.
template <typename Visitor>
size_t ForEachBoundingPoint(const ListRecord& record, Visitor visit) {
  const float* v = &record.As<float>();
  switch (record.Opcode()) {
    case DL_OP_VERTEX2: visit(Vec3{v[kX], v[kY], 0.0f}); return 1;
    case DL_OP_VERTEX3: visit(record.As<Vec3>()); return 1;
    case DL_OP_RECT: {
      const auto& corners = record.As<std::array<Vec2, 2>>();
      // Pairs the x of one corner with the y of each: (1, 2) and (5, 6) give (1, 2), (1, 6), (5,
      // 2) and (5, 6). Four points are visited, but the answer is 2, as in kRectangleWeight.
      for (const Vec2& a : corners) {
        for (const Vec2& b : corners) visit(Vec3{a[kX], b[kY], 0.0f});
      }
      return corners.size();
    }
    default: break;
  }
  if (ClassOf(record) != RecordClass::kNode) return 0;

  const auto& node = record.As<GeometryNode>();
  // A node whose opcode differs from its Form() carries a cull tree. The corners of the box in
  // slot 0 then stand in for its positions, and it still counts with its full vertexCount.
  if (record.Opcode() == node.Form()) {
    for (uint32_t i = 0; i < node.vertexCount; ++i) visit(node.Position(i));
  } else {
    for (const Vec3& corner : CullTree::Of(node).Slots()[0].box.Corners()) visit(corner);
  }
  return node.vertexCount;
}

struct Bounded {
  CullBox box;
  size_t vertices = 0;

  void Include(const ListRecord& record) {
    vertices += ForEachBoundingPoint(record, [&](const Vec3& point) { box.Include(point); });
  }
};

void AppendBox(ListRewriter& out, const CullBox& box) { out.Append(DL_OP_CULL_BOX, sizeof box).As<CullBox>() = box; }

// The branch.

// The geometry's outline as seen along one axis: its box, with the corners cut off by the ranges of u + v and u - v.
// Those are taken from the centre of the box, where rounding costs least.
class Octagon {
 public:
  // Keeps a reference to the box, which must outlive the outline. The centres are found through u_
  // and v_, so those must stay declared ahead of them.
  Octagon(const CullBox& box, Axis axis)
      : box_(box),
        axis_(axis),
        u_(axis == kX ? kY : kX),
        v_(axis == kZ ? kY : kZ),
        centreU_(box.along[u_].Middle()),
        centreV_(box.along[v_].Middle()) {}

  void Include(const Vec3& point) {
    const float u = point[u_] - centreU_;
    const float v = point[v_] - centreV_;
    sum_.Include(u + v);
    difference_.Include(u - v);
  }

  CullPrism Prism() const {
    const Interval u = box_.along[u_];
    const Interval v = box_.along[v_];
    const float right = u.max - centreU_, left = u.min - centreU_;
    const float top = v.max - centreV_, bottom = v.min - centreV_;
    // Keeps rounding in the sums and differences from pushing a corner beyond the box.
    const auto atU = [&](float offset) { return std::max(u.min, std::min(centreU_ + offset, u.max)); };
    const auto atV = [&](float offset) { return std::max(v.min, std::min(centreV_ + offset, v.max)); };
    // Goes once around the outline, two corners to a side. On the right side, u - v <=
    // difference_.max gives the lowest v and u + v <= sum_.max the highest. With a box from -2 to
    // 2 both ways and both ranges from -3 to 3, the corners are (2, -1), (2, 1), (1, 2), (-1, 2),
    // (-2, 1), (-2, -1), (-1, -2) and (1, -2).
    const Vec2 corners[] = {
        {u.max, atV(right - difference_.max)}, {u.max, atV(sum_.max - right)},         {atU(sum_.max - top), v.max},
        {atU(difference_.min + top), v.max},   {u.min, atV(left - difference_.min)},   {u.min, atV(sum_.min - left)},
        {atU(sum_.min - bottom), v.min},       {atU(difference_.max + bottom), v.min},
    };

    CullPrism prism;
    // Each corner is used twice running: points 0 and 1 are the first corner at the maximum and
    // the minimum of the axis, points 2 and 3 the second.
    for (size_t i = 0; i < prism.size(); ++i) {
      prism[i][u_] = corners[i / 2][kX];
      prism[i][v_] = corners[i / 2][kY];
      prism[i][axis_] = i % 2 == 0 ? box_.along[axis_].max : box_.along[axis_].min;
    }
    return prism;
  }

 private:
  const CullBox& box_;
  Axis axis_, u_, v_;
  float centreU_, centreV_;
  Interval sum_, difference_;
};

// Walks the section a second time, because an outline needs the finished box for its centres. The
// box must be that of the same section, or the corners would not meet its sides.
std::array<CullPrism, 3> DlBuildCullPrisms(Records section, const CullBox& box) {
  std::array<Octagon, 3> outlines{Octagon(box, kX), Octagon(box, kY), Octagon(box, kZ)};
  for (const ListRecord& record : section) {
    ForEachBoundingPoint(record, [&](const Vec3& point) {
      for (Octagon& outline : outlines) outline.Include(point);
    });
  }
  return {outlines[kX].Prism(), outlines[kY].Prism(), outlines[kZ].Prism()};
}

// Runs from the first geometry to the first record that is neither geometry nor an attribute.
// ChooseCulling asks for a branch only if no vertices come after that. Without geometry the
// section is empty.
Records GuardedSection(const DisplayList& list) {
  const RecordIterator first = std::ranges::find_if(list, StartsGeometry);
  return {first, std::find_if_not(first, list.end(), [](const ListRecord& record) {
            const RecordClass kind = ClassOf(record);
            return StartsGeometry(record) || IsNodeAttribute(kind) || kind == RecordClass::kVertex ||
                   kind == RecordClass::kEnd;
          })};
}

// Answers the box of the whole section.
CullBox CopyInChunks(ListRewriter& out, Records section, bool withBoxes) {
  CullBox whole;
  for (RecordIterator record = section.begin(); record != section.end();) {
    const RecordIterator first = record;
    Bounded chunk;
    // A chunk that has passed kCullChunkVertices still goes on to the next record that starts
    // geometry, so the rest of a group and the attributes behind it stay with it.
    do {
      chunk.Include(*record++);
    } while (record != section.end() && (chunk.vertices <= kCullChunkVertices || !StartsGeometry(*record)));

    if (withBoxes) AppendBox(out, chunk.box);
    out.Copy(first, record);
    whole.Include(chunk.box);
  }
  return whole;
}

// These copies are for the path that skips the section, which must leave the same current
// attributes as drawing it. Attributes inside nodes need no look, since the Compactor has written
// the last ones out as records.
void CopyLastAttributes(ListRewriter& out, Records section) {
  AttributeRecords last;
  for (const ListRecord& record : section) {
    if (const RecordClass kind = ClassOf(record); IsNodeAttribute(kind)) last[kind] = &record;
  }
  for (const RecordClass attribute : {RecordClass::kColor, RecordClass::kNormal, RecordClass::kTexCoord}) {
    if (last[attribute]) out.Copy(*last[attribute]);
  }
}

// The boxes.

// Behind such a record, a test made before it no longer holds.
bool IsBarrier(RecordClass kind) {
  return kind == RecordClass::kCall || kind == RecordClass::kVertex4 || kind == RecordClass::kEvaluator ||
         kind == RecordClass::kTransform || kind == RecordClass::kClipping;
}

// Writes the run that starts at `first`, and answers the barrier that ends it.
RecordIterator CopyRun(ListRewriter& out, RecordIterator first) {
  Bounded seen;
  Bounded complete;  // without a group that is still open
  RecordIterator completeEnd = first;
  RecordIterator record = first;
  while (record != RecordIterator() && !IsBarrier(ClassOf(*record))) {
    const RecordClass kind = ClassOf(*record);
    seen.Include(*record++);
    if (kind == RecordClass::kNode || kind == RecordClass::kEnd || kind == RecordClass::kRectangle) {
      complete = seen;
      completeEnd = record;
    }
  }

  // Each box made here takes more than kCullMinVertices of the list's vertices, which keeps their
  // number within MostBoxes.
  const bool bracketed = complete.vertices > kCullMinVertices;
  if (bracketed) AppendBox(out, complete.box);
  out.Copy(first, completeEnd);
  if (bracketed) out.Append(DL_OP_CULL_RESET, 0);
  out.Copy(completeEnd, record);
  return record;
}

// The extra one is for a last, short chunk from CopyInChunks. The bound holds there while
// kCullChunkVertices is no smaller than kCullMinVertices. If the latter were 100, 950 vertices
// would give room for 10 boxes.
size_t MostBoxes(const ListAnalysis& analysis) { return analysis.totalVertices / kCullMinVertices + 1; }

}  // namespace

void DlInsertCullBranch(GlContext& ctx, DisplayList& list, ListAnalysis& analysis) {
  constexpr size_t kGuardBytes = ListRecord::SizeFor(DL_OP_CULL_BRANCH, sizeof(CullBranch)) +
                                 ListRecord::SizeFor(DL_OP_CULL_JOIN, sizeof(CullJoin)) +
                                 AttributeRecords::kLargestBytes;
  const Records section = GuardedSection(list);
  if (section.empty()) return;
  ListRewriter out(ctx, list, kGuardBytes + MostBoxes(analysis) * kBoxRecordBytes);
  if (!out) return;

  out.Copy(list.begin(), section.begin());
  ListRecord& branch = out.Append(DL_OP_CULL_BRANCH, sizeof(CullBranch));
  const CullBox box = CopyInChunks(out, section, analysis.passes.Has(DL_OPT_CULL_BOXES));
  ListRecord& join = out.Append(DL_OP_CULL_JOIN, sizeof(CullJoin));
  // Must come after the join is appended and before the attributes are copied: the branch then
  // leads just behind the join, to those copies. When the section is drawn instead, control
  // reaches the join, whose own distance, taken after the copies, leads past them to the rest of
  // the list.
  branch.As<CullBranch>() = {DlBuildCullPrisms(section, box), out.DistanceFrom(branch)};
  CopyLastAttributes(out, section);
  join.As<CullJoin>() = {out.DistanceFrom(join)};
  out.Copy(section.end(), list.end());
}

void DlInsertCullBoxes(GlContext& ctx, DisplayList& list, ListAnalysis& analysis) {
  ListRewriter out(ctx, list, MostBoxes(analysis) * (kBoxRecordBytes + ListRecord::SizeFor(DL_OP_CULL_RESET, 0)));
  if (!out) return;
  for (RecordIterator record = list.begin(); record != list.end();) {
    if (StartsGeometry(*record)) {
      // A record that starts geometry is no barrier, so CopyRun takes at least one record and the
      // loop moves on.
      record = CopyRun(out, record);
    } else {
      out.Copy(*record++);
    }
  }
}

}  // namespace zrv::gl
