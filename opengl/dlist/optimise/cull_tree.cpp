// Building the tree of boxes over the primitives of a large node.
#include <bit>
#include <span>

#include "opengl/dlist/optimise/cull_data.h"
#include "opengl/dlist/optimise/passes.h"
#include "opengl/dlist/optimise/record_class.h"
#include "opengl/dlist/optimise/rewriter.h"

namespace zrv::gl {
namespace {

// The comparison is strict, so a tree starts at 1001 primitives.
constexpr uint32_t kCullTreeMinPrimitives = 1000;
constexpr uint32_t kMinDepth = 3;
// Leftovers are sorted by the bit width of their weight, from 0 to 10. The last class takes
// everything from 512 vertices up.
constexpr size_t kSizeClassCount = 11;

// The leftover lists run through these objects themselves, so the array must neither move nor be
// reordered around an element once that element is on a list.
struct PrimitiveBox {
  CullBox box;
  uint32_t primitive = 0;
  uint32_t weight = 0;  // its vertices
  const PrimitiveBox* nextLeftover = nullptr;
};

// A view of neighbouring elements in the builder's array, with their common box and weight. It
// owns nothing, so swapping two sets moves no boxes.
struct BoxSet {
  explicit BoxSet(std::span<PrimitiveBox> boxes) : members(boxes) {
    for (const PrimitiveBox& member : members) {
      box.Include(member.box);
      weight += member.weight;
    }
  }

  std::span<PrimitiveBox> members;
  CullBox box;
  size_t weight = 0;
};

// On a tie between all three axes the answer is kY; kX has to be strictly longer than kY.
Axis LongestAxis(const CullBox& box) {
  const auto extent = [&](Axis axis) { return box.along[axis].Extent(); };
  if (extent(kX) > extent(kY) && extent(kX) >= extent(kZ)) return kX;
  return extent(kY) >= extent(kZ) ? kY : kZ;
}

// Takes the boxes that satisfy the predicate off the front of `rest`.
template <typename Predicate>
BoxSet SplitOff(std::span<PrimitiveBox>& rest, Predicate belongs) {
  // The partition reorders the shared array in place and returns the part that failed the
  // predicate. That part becomes `rest`, so successive calls cut adjoining pieces from one array.
  const std::span<PrimitiveBox> all = rest;
  rest = std::ranges::partition(all, belongs);
  return BoxSet(all.first(all.size() - rest.size()));
}

class TreeBuilder {
 public:
  explicit TreeBuilder(CullTree& tree) : tree_(tree) {}

  void Build(const BoxSet& all) {
    // The root has to be added first, to get slot 0, which no child link or own box may then use.
    // Own boxes come last, because only then is it known which slots are free.
    DlSplitCullNode(AddNode(all), all.members, tree_.depth);
    GiveOwnBoxes();
  }

 private:
  enum Child : size_t { kFirst, kSecond };

  CullTreeNode& AddNode(const BoxSet& set) {
    const uint32_t slot = usedSlots_++;
    // Every ancestor has written its slot here before, and a deeper node overwrites it. In the end
    // each primitive names the smallest node that took it in.
    for (const PrimitiveBox& member : set.members) tree_.LeafSlots()[member.primitive] = slot;
    return tree_.Slots()[slot] = {.box = set.box, .slot = slot};
  }

  // False for a set too light to be worth a test, which stays with the parent.
  bool AddSubtree(CullTreeNode& parent, Child place, const BoxSet& set, uint32_t depth) {
    if (set.weight <= kCullMinVertices) return false;
    CullTreeNode& child = AddNode(set);
    parent.children[place] = child.slot;
    DlSplitCullNode(child, set.members, depth);
    return true;
  }

  void DlSplitCullNode(CullTreeNode& node, std::span<PrimitiveBox> boxes, uint32_t depth) {
    // `depth` counts the levels from this node down, itself included, so below 2 there is no room
    // for children. This bound keeps the nodes within CapacityAt(depth): 7 for depth 3.
    if (depth < 2 || boxes.size() < 2) return;
    if (boxes.size() == 2) {
      for (const Child place : {kFirst, kSecond}) node.children[place] = AddNode(BoxSet(boxes.subspan(place, 1))).slot;
      return;
    }
    --depth;
    const Axis axis = LongestAxis(node.box);
    const float middle = node.box.along[axis].Middle();
    // Both tests are strict. Along an axis from 0 to 10 the middle is 5: a box from 1 to 4 is
    // below, one from 6 to 9 above, and one from 4 to 5 straddles.
    BoxSet below = SplitOff(boxes, [&](const PrimitiveBox& each) { return each.box.along[axis].max < middle; });
    BoxSet above = SplitOff(boxes, [&](const PrimitiveBox& each) { return each.box.along[axis].min > middle; });
    BoxSet straddling(boxes);

    if (!below.members.empty() && !above.members.empty()) {
      BoxSet& fewer = below.members.size() < above.members.size() ? below : above;
      // A large straddling set is worth more as a child than a small side is, so they trade
      // places. With 5 boxes below, 400 above and 300 straddling that also weigh more than the 5,
      // the 5 become the leftovers. Children may overlap, as each has a box of its own.
      if (straddling.members.size() > fewer.members.size() && straddling.weight > fewer.weight)
        std::swap(straddling, fewer);
      AddSubtree(node, kFirst, below, depth);
      AddSubtree(node, kSecond, above, depth);
      AddLeftovers(straddling);
    } else if (!below.members.empty()) {
      if (!AddSubtree(node, kFirst, below, depth)) AddLeftovers(below);
      AddSubtree(node, kSecond, straddling, depth);
    } else if (!above.members.empty()) {
      AddSubtree(node, kFirst, straddling, depth);
      if (!AddSubtree(node, kSecond, above, depth)) AddLeftovers(above);
    }
  }

  // No later split moves these boxes.
  void AddLeftovers(const BoxSet& set) {
    for (PrimitiveBox& member : set.members) {
      const size_t sizeClass = std::min<size_t>(std::bit_width(member.weight), kSizeClassCount - 1);
      member.nextLeftover = std::exchange(leftovers_[sizeClass], &member);
    }
  }

  // The slots that the tree has not used go to the largest of the primitives that it could not place.
  void GiveOwnBoxes() {
    // Goes from the heaviest class down and stops handing out slots at the capacity. A primitive
    // that gets none keeps 0, which the execution reads as "no own box".
    for (size_t sizeClass = kSizeClassCount; sizeClass-- > 0;) {
      for (const PrimitiveBox* each = leftovers_[sizeClass]; each && usedSlots_ < tree_.capacity;
           each = each->nextLeftover) {
        tree_.Slots()[usedSlots_].box = each->box;
        tree_.OwnBoxSlots()[each->primitive] = usedSlots_++;
      }
    }
  }

  CullTree& tree_;
  uint32_t usedSlots_ = 0;
  std::array<const PrimitiveBox*, kSizeClassCount> leftovers_{};
};

bool DeservesTree(const ListRecord& record) {
  return ClassOf(record) == RecordClass::kNode && record.As<GeometryNode>().primitiveCount > kCullTreeMinPrimitives;
}

// Both the estimate of the growth and the building call this, so they agree on the size. If the
// division gives 100, the bit width is 7 and there are 127 slots; if it gives 2, the minimum depth
// of 3 applies, with 7 slots.
CullTree TreeHeadFor(const GeometryNode& node) {
  const auto depth =
      std::clamp<uint32_t>(std::bit_width(node.vertexCount / kCullMinVertices), kMinDepth, CullTree::kMaxDepth);
  return {depth, CullTree::CapacityAt(depth), node.primitiveCount};
}

PrimitiveBox DlPrimitiveBounds(const GeometryNode& node, uint32_t index) {
  const NodePrimitive primitive = node.Primitive(index);
  PrimitiveBox bounds{.box = {}, .primitive = index, .weight = primitive.vertexCount};
  // Goes through the primitive's vertex range and not its indices. A primitive without vertices
  // keeps the empty box, which adds nothing to a union.
  for (uint32_t k = 0; k < primitive.vertexCount; ++k) bounds.box.Include(node.Position(primitive.firstVertex + k));
  return bounds;
}

// False, with nothing written, when memory is short.
bool DlBuildCullTree(ListRewriter& out, const GeometryNode& node) {
  OwnedArray<PrimitiveBox> boxes;
  if (!boxes.Allocate(node.primitiveCount)) return false;
  for (uint32_t i = 0; i < node.primitiveCount; ++i) boxes[i] = DlPrimitiveBounds(node, i);

  const CullTree head = TreeHeadFor(node);
  const ListOpcode form = node.IsIndexed() ? DL_OP_GEOMETRY_FORM5 : DL_OP_GEOMETRY_FORM4;
  std::byte* payload = out.Append(form, node.Bytes() + head.Bytes()).Payload();
  std::memcpy(payload, &node, node.Bytes());
  // The zeros carry meaning: they are the absent children, the absent own boxes and the unused
  // class bytes. The builder writes only what differs.
  std::memset(payload + node.Bytes(), 0, head.Bytes());
  TreeBuilder(*std::construct_at(reinterpret_cast<CullTree*>(payload + node.Bytes()), head))
      .Build(BoxSet(boxes.Span()));
  return true;
}

}  // namespace

void DlBuildCullTrees(GlContext& ctx, DisplayList& list, ListAnalysis&) {
  size_t growth = 0;
  for (const ListRecord& record : list) {
    if (DeservesTree(record)) growth += TreeHeadFor(record.As<GeometryNode>()).Bytes();
  }
  if (growth == 0) return;

  ListRewriter out(ctx, list, growth);
  if (!out) return;
  for (const ListRecord& record : list) {
    // A node whose tree could not be built is copied as it is, so the list stays complete.
    if (!DeservesTree(record) || !DlBuildCullTree(out, record.As<GeometryNode>())) out.Copy(record);
  }
}

}  // namespace zrv::gl
