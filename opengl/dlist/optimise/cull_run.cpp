/*
 * Decides while a list runs which geometry can be left out because it lies beyond a clip plane.
 * The corners of a bounding volume become outcodes, one bit for each plane, and a box or a branch
 * leaves its verdict in the context's cull state, which the culled nodes read. A node that this
 * state does not settle classifies the boxes of its own tree and draws what may be visible in
 * runs. PrepareTest has to succeed before points are transformed; where it fails, no volume is
 * tested.
 */
#include "opengl/dlist/optimise/cull_run.h"

#include <bit>
#include <span>

#include "opengl/base/call_if_set.h"
#include "opengl/context/command_prologue.h"
#include "opengl/context/context.h"
#include "opengl/context/primitive_check.h"
#include "opengl/dlist/optimise/cull_data.h"
#include "opengl/state/layer_list_slots.h"
#include "opengl/state/layer_vertex_slots.h"
#include "opengl/state/list_state.h"
#include "opengl/state/matrix_stack_entry.h"
#include "opengl/state/patch_enables.h"
#include "opengl/state/transform_enables.h"
#include "opengl/state/transform_state.h"
#include "opengl/state/vertex_enables.h"
#include "opengl/state/vertex_program_enables.h"

namespace zrv::gl {
namespace {

// A bit for each plane: two for each axis of the view volume, then the user's.
constexpr uint32_t kFirstViewPlane = 0x10000;
// The six view planes take bits 16 to 21, so the mask of enabled user planes is moved up to bit
// 22. User plane 2, for instance, has the bit 0x1000000.
constexpr uint32_t kFirstUserPlane = 0x400000;

struct Outcodes {
  uint32_t some = 0;   // the planes that some point is beyond
  uint32_t all = ~0u;  // and those that every point is

  // A NaN is neither known to be inside nor to be outside.
  void Add(uint32_t plane, float distance) {
    // Both comparisons are negated so that a NaN sets the bit in `some` and clears it in `all`.
    // The volume then counts as crossing the plane, which keeps its geometry from being dropped.
    if (!(distance >= 0)) some |= plane;
    if (!(distance < 0)) all &= ~plane;
  }
};

Vec4 Transformed(const MatrixRecord& matrix, const Vec3& point) {
  Vec4 result;
  matrix.transform3(result, point.data(), matrix);
  return result;
}

Outcodes OutcodesOf(const GlContext& ctx, std::span<const Vec3> points) {
  const MatrixStackEntry& modelview = ctx.transform->Modelview();
  const uint32_t userPlanes = ctx.transformEnables->ClipPlaneEnables;
  // Only planes that are tested below may start out in `all`, since a bit that no point clears is
  // read as "outside". With user plane 0 enabled the start value is 0x3f0000 | 0x400000 =
  // 0x7f0000. For the same reason `points` must not be empty.
  Outcodes codes{.all = (kFirstUserPlane - kFirstViewPlane) | userPlanes * kFirstUserPlane};
  for (const Vec3& point : points) {
    const Vec4 clip = Transformed(modelview.combined, point);
    for (const Axis axis : {kX, kY, kZ}) {
      // A point is inside while -w <= coordinate <= w, which gives two signed distances for each
      // axis. With w = 2 and a coordinate of 3 they are 5 and -1, so only the second plane of that
      // axis goes into `some`.
      codes.Add(kFirstViewPlane << 2 * axis, clip[kW] + clip[axis]);
      codes.Add(kFirstViewPlane << (2 * axis + 1), clip[kW] - clip[axis]);
    }
    if (userPlanes == 0) continue;
    const Vec4 eye = Transformed(modelview.matrix, point);
    for (uint32_t rest = userPlanes; rest != 0; rest &= rest - 1) {
      const int plane = std::countr_zero(rest);
      codes.Add(kFirstUserPlane << plane, Dot4(eye, ctx.transform->EyeClipPlanes[plane]));
    }
  }
  return codes;
}

// Outside means that one single plane has all eight corners beyond it. If the corners are beyond
// different planes, `all` ends as 0 and the box counts as partly inside, even if nothing of it
// would show.
BoxClass DlClassifyBox(const GlContext& ctx, const CullBox& box) {
  const Outcodes codes = OutcodesOf(ctx, box.Corners());
  if (codes.all != 0) return BoxClass::kOutside;
  return codes.some != 0 ? BoxClass::kPartlyInside : BoxClass::kInside;
}

// The volumes say nothing about vertices that a program or blending moves, or about patches, which bulge.
bool PrepareTest(GlContext& ctx) {
  if (IsInsidePrimitive(ctx) || ctx.vertexEnables->Has(VertexEnable::kVertexBlend) ||
      ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading) ||
      ctx.patchEnables->Has(PatchEnable::kPnTriangles)) {
    return false;
  }
  CoreValidateIfPending(ctx);
  return true;
}

// The classes of a tree's slots for one execution. Other threads may be running the same node.
class TreeClasses {
 public:
  TreeClasses(const GlContext& ctx, const CullTree& tree) : ctx_(ctx), tree_(tree) {
    DlClassifyCullTree(0, BoxClass::kPartlyInside);
  }

  bool MayBeVisible(uint32_t primitive) const {
    const auto leaf = static_cast<BoxClass>(classes_[tree_.LeafSlots()[primitive]]);
    if (leaf != BoxClass::kPartlyInside) return leaf == BoxClass::kInside;
    const uint32_t own = tree_.OwnBoxSlots()[primitive];
    // The primitive's own box is tested only when the leaf's box is crossed by a plane. Without an
    // own box nothing rules the primitive out, so it is drawn.
    return own == CullTreeNode::kNone || DlClassifyBox(ctx_, tree_.Slots()[own].box) != BoxClass::kOutside;
  }

 private:
  // Below a box that is wholly inside or outside, nothing is tested.
  void DlClassifyCullTree(uint32_t slot, BoxClass parent) {
    const CullTreeNode& node = tree_.Slots()[slot];
    const BoxClass own = parent == BoxClass::kPartlyInside ? DlClassifyBox(ctx_, node.box) : parent;
    classes_[slot] = static_cast<uint8_t>(own);
    for (const uint32_t child : node.children) {
      if (child != CullTreeNode::kNone) DlClassifyCullTree(child, own);
    }
  }

  const GlContext& ctx_;
  const CullTree& tree_;
  // Not initialised: only slots that can be reached from the root are written, and LeafSlots names
  // only such slots. A slot with a primitive's own box gets no class here.
  std::array<uint8_t, CullTree::CapacityAt(CullTree::kMaxDepth)> classes_;
};

// The slot is read for each run, because drawing may make the layer choose another procedure.
void DlDrawVisiblePrimitives(GlContext& ctx, const GeometryNode& node, const DrawNodeProc& draw) {
  const TreeClasses classes(ctx, CullTree::Of(node));
  uint32_t runStart = 0;
  // The extra round at i == primitiveCount flushes the last run. With five primitives of which
  // only number 2 is hidden, the calls are (0, 2) at i = 2 and (3, 2) at i = 5. Neighbouring
  // hidden primitives just move runStart on.
  for (uint32_t i = 0; i <= node.primitiveCount; ++i) {
    if (i < node.primitiveCount && classes.MayBeVisible(i)) continue;
    if (i > runStart) draw(ctx, node, runStart, i - runStart);
    runStart = i + 1;
  }
}

void DrawCulledNode(GlContext& ctx, const ListRecord& record, const DrawNodeProc& draw) {
  const auto& node = record.As<GeometryNode>();
  const CullState& cull = ctx.lists->cull;
  if (cull.cullActive && cull.cullOutsideBits != 0) return;
  const bool allInside = cull.cullActive && cull.cullPartialBits == 0;
  if (allInside || !PrepareTest(ctx)) return draw(ctx, node, 0, node.primitiveCount);
  DlDrawVisiblePrimitives(ctx, node, draw);
}

}  // namespace

void DlExecuteCullBox(GlContext& ctx, const ListRecord& record) {
  CullState& cull = ctx.lists->cull;
  // Within a section known to be inside, a box has nothing to add, and storing its result would
  // lose `sectionInside`.
  if ((cull.cullActive && cull.sectionInside) || !PrepareTest(ctx)) return;
  const Outcodes codes = OutcodesOf(ctx, record.As<CullBox>().Corners());
  cull = {.cullActive = true, .cullPartialBits = codes.some, .cullOutsideBits = codes.all};
}

void DlExecuteCullReset(GlContext& ctx, const ListRecord&) { ctx.lists->cull.cullActive = false; }

const ListRecord* DlExecuteCullBranch(GlContext& ctx, const ListRecord& record) {
  if (!PrepareTest(ctx)) return record.Next();
  const auto& branch = record.As<CullBranch>();

  // The geometry lies in all three prisms, so it crosses a plane only if each of them does.
  uint32_t crossed = ~0u;
  for (const CullPrism& prism : branch.prisms) {
    const Outcodes codes = OutcodesOf(ctx, prism);
    // This skips the geometry and the join, but not the copies, so that later records still find
    // the attributes that the geometry would have left.
    if (codes.all != 0) return record.Ahead(branch.toCopies);
    // If the first prism crosses only 0x10000 and the second only 0x20000, the intersection is 0:
    // each plane has a prism wholly on its inner side, and the geometry is in that prism.
    crossed &= codes.some;
  }
  if (crossed == 0) {
    ctx.lists->cull = {.cullActive = true, .sectionInside = true};
    CallIfSet(ctx.layerLists->SetHardwareClipping, ctx, false);
  }
  return record.Next();
}

// Reached only by running through the geometry, which has set the attributes itself, so the copies
// are jumped over. Clipping is turned on again whether or not the branch turned it off.
const ListRecord* DlExecuteCullJoin(GlContext& ctx, const ListRecord& record) {
  ctx.lists->cull.cullActive = false;
  CallIfSet(ctx.layerLists->SetHardwareClipping, ctx, true);
  return record.Ahead(record.As<CullJoin>().pastCopies);
}

// The slot has to be handed down by reference. A copy made here would go on calling the procedure
// that was set before the first run.
void DlExecuteCulledForm4(GlContext& ctx, const ListRecord& record) {
  DrawCulledNode(ctx, record, ctx.layerLists->DrawListBlockKind2);
}

void DlExecuteCulledForm5(GlContext& ctx, const ListRecord& record) {
  DrawCulledNode(ctx, record, ctx.layerLists->DrawListBlockKind4);
}

void DlExecuteCulledSmallForm4(GlContext& ctx, const ListRecord& record) {
  DrawCulledNode(ctx, record, ctx.layerLists->DrawListBlockKind6);
}

void DlExecuteCulledSmallForm5(GlContext& ctx, const ListRecord& record) {
  DrawCulledNode(ctx, record, ctx.layerLists->DrawListBlockKind8);
}

}  // namespace zrv::gl
