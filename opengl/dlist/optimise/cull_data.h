// The bounding volumes that a list carries, all in object coordinates.
#pragma once

#include <algorithm>
#include <limits>

#include "opengl/dlist/optimise/node.h"

namespace zrv::gl {

struct Interval {
  float min = std::numeric_limits<float>::max();
  float max = std::numeric_limits<float>::lowest();

  float Extent() const { return max - min; }
  float Middle() const { return min + Extent() / 2; }
  void Include(const Interval& other) { *this = {std::min(min, other.min), std::max(max, other.max)}; }
  void Include(float value) { Include({value, value}); }
};

// The payload of DL_OP_CULL_BOX. It starts out empty.
struct CullBox {
  static constexpr size_t kCornerCount = 8;

  std::array<Interval, 3> along;  // by axis

  void Include(const Vec3& point) {
    for (const Axis axis : {kX, kY, kZ}) along[axis].Include(point[axis]);
  }
  void Include(const CullBox& other) {
    for (const Axis axis : {kX, kY, kZ}) along[axis].Include(other.along[axis]);
  }

  std::array<Vec3, kCornerCount> Corners() const {
    std::array<Vec3, kCornerCount> corners;
    for (uint32_t i = 0; i < kCornerCount; ++i) {
      for (const Axis axis : {kX, kY, kZ}) corners[i][axis] = HasBit(i, axis) ? along[axis].max : along[axis].min;
    }
    return corners;
  }
};
static_assert(sizeof(CullBox) == 24);

// An octagonal prism: each corner at the maximum and then at the minimum of the prism's axis.
using CullPrism = std::array<Vec3, 16>;

// A guarded section is a branch, the geometry, a join, and copies of the last attributes that the geometry sets.
// The two records say where to go on as a distance in bytes from themselves.
struct CullBranch {
  std::array<CullPrism, 3> prisms;  // by axis; each holds all of the geometry
  uint32_t toCopies;
};
static_assert(sizeof(CullBranch) == 580);

struct CullJoin {
  uint32_t pastCopies;
};

struct CullTreeNode {
  static constexpr uint32_t kNone = 0;  // the root is nobody's child

  CullBox box;
  uint32_t slot = 0;
  std::array<uint32_t, 2> children{};
};
static_assert(sizeof(CullTreeNode) == 36);

// The head of a culled node's appendix. The slots follow it: the tree, with its root in slot 0, and then the boxes of
// single primitives. Behind them each primitive has the slot of its leaf, and then that of its own box or 0. Last
// comes room for a class byte for each slot. An execution keeps its classes to itself, because other threads may run
// the same node at once, so the room stays zero; it is there for the record's size and layout.
struct CullTree {
  static constexpr uint32_t kMaxDepth = 14;

  static constexpr uint32_t CapacityAt(uint32_t depth) { return (1u << depth) - 1; }
  static const CullTree& Of(const GeometryNode& node) {
    return *reinterpret_cast<const CullTree*>(reinterpret_cast<const std::byte*>(&node) + node.Bytes());
  }

  uint32_t depth = 0;
  uint32_t capacity = 0;
  uint32_t primitiveCount = 0;

  size_t ClassBytes() const { return (capacity + 3) & ~size_t{3}; }
  size_t Bytes() const {
    return sizeof *this + capacity * sizeof(CullTreeNode) + 2 * sizeof(uint32_t) * primitiveCount + ClassBytes();
  }

  const CullTreeNode* Slots() const { return reinterpret_cast<const CullTreeNode*>(this + 1); }
  const uint32_t* LeafSlots() const { return reinterpret_cast<const uint32_t*>(Slots() + capacity); }
  const uint32_t* OwnBoxSlots() const { return LeafSlots() + primitiveCount; }

  CullTreeNode* Slots() { return reinterpret_cast<CullTreeNode*>(this + 1); }
  uint32_t* LeafSlots() { return reinterpret_cast<uint32_t*>(Slots() + capacity); }
  uint32_t* OwnBoxSlots() { return LeafSlots() + primitiveCount; }
};

}  // namespace zrv::gl
