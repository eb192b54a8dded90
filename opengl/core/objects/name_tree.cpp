/*
 * Keeps a table's ranges of names in a 2-3 tree sorted by highest name, so that a lookup follows a
 * single path down. An insertion adds a leaf beside its successor and splits overfull nodes
 * upwards; a removal borrows from or merges with a neighbour, also upwards. Both finish by
 * recomputing the keys that steer lookups. PrepareInsertions must succeed before Insert, which
 * takes its records from the spares and cannot report failure. Leaves own their slot arrays, but
 * freeing them leaves the objects alone.
 */
#include "opengl/core/objects/name_tree.h"

#include <algorithm>
#include <utility>

#include "opengl/base/allocation.h"

namespace zrv::gl {
namespace {

std::span<NameSubtree*> ChildrenOf(NameTableNode& node) { return std::span(node.children).first(node.childCount); }

// Brings the keys of the node and of all above it in line with its children.
void CoreUpdateSeparators(NameTableNode* node) {
  // Children with highs 9 and 20 give key1 9, key2 UINT32_MAX and high 20, so a search for 15
  // passes one key and takes children[1].
  for (; node; node = node->parent) {
    const auto children = ChildrenOf(*node);
    node->key1 = children[0]->high;
    node->key2 = children.size() > NameTableNode::kMinChildren ? children[1]->high : UINT32_MAX;
    node->high = children.back()->high;
  }
}

// Keeps the children sorted by high, but the keys stay stale until CoreUpdateSeparators runs.
void CoreAddChild(NameTableNode& node, NameSubtree& child) {
  uint32_t place = node.childCount++;
  for (; place > 0 && node.children[place - 1]->high > child.high; --place) {
    node.children[place] = node.children[place - 1];
  }
  node.children[place] = &child;
  child.parent = &node;
}

void CoreRemoveChild(NameTableNode& node, const NameSubtree& child) {
  node.childCount -= std::ranges::remove(ChildrenOf(node), &child).size();
}

void MoveChild(NameSubtree& child, NameTableNode& destination) {
  CoreRemoveChild(*child.parent, child);
  CoreAddChild(destination, child);
}

void CoreSplitNode(NameTableNode& full, NameTableNode& upperHalf) {
  while (full.childCount > NameTableNode::kMinChildren) MoveChild(*ChildrenOf(full).back(), upperHalf);
  // Both highs must be right before AddSibling places upperHalf by its high.
  CoreUpdateSeparators(&full);
  CoreUpdateSeparators(&upperHalf);
}

NameTableNode& NeighbourOf(const NameTableNode& node) {
  const auto siblings = ChildrenOf(*node.parent);
  const auto place = std::ranges::find(siblings, &node);
  return static_cast<NameTableNode&>(place == siblings.begin() ? *place[1] : *place[-1]);
}

void FreeLeaf(NameTableLeaf& leaf) {
  IcdFree(leaf.objects);
  IcdDelete(&leaf);
}

void CoreFreeNameSubtree(NameSubtree& subtree, int depth) {
  // Nodes carry no type tag: only the remaining depth tells a leaf from an inner node.
  if (depth == 0) return FreeLeaf(static_cast<NameTableLeaf&>(subtree));
  auto& node = static_cast<NameTableNode&>(subtree);
  for (NameSubtree* child : ChildrenOf(node)) CoreFreeNameSubtree(*child, depth - 1);
  IcdDelete(&node);
}

}  // namespace

NameTree::~NameTree() {
  if (root_) CoreFreeNameSubtree(*root_, depth_);
  while (spareNodes_) IcdDelete(&TakeSpareNode());
  for (NameTableLeaf* leaf : spareLeaves_) IcdDelete(leaf);
}

bool NameTree::PrepareInsertions() {
  // An insertion may split a node on every level and add a root, which the next one may split as well.
  while (spareNodeCount_ < kPreparedInsertions * (depth_ + kPreparedInsertions)) {
    NameTableNode* node = IcdNew<NameTableNode>();
    // Records already gathered stay for the next attempt, and the tree itself is untouched.
    if (!node) return false;
    node->parent = std::exchange(spareNodes_, node);
    ++spareNodeCount_;
  }
  return std::ranges::all_of(spareLeaves_,
                             [](NameTableLeaf*& leaf) { return leaf || (leaf = IcdNew<NameTableLeaf>()); });
}

NameTableLeaf& NameTree::Insert(GLuint low, GLuint high, NamedObject** objects) {
  NameTableLeaf& leaf = *std::exchange(spareLeaves_[spareLeaves_[0] ? 0 : 1], nullptr);
  leaf.low = low;
  leaf.high = high;
  leaf.objects = objects;
  if (root_) {
    // The clamp finds a leaf even past the end: with 20 the highest name, a range of 30 to 39 goes
    // beside the last leaf.
    AddSibling(*AtOrAfter(std::min(high, root_->high)), leaf);
  } else {
    root_ = &leaf;
  }
  return leaf;
}

void NameTree::Remove(NameTableLeaf& leaf) {
  for (std::atomic<NameTableLeaf*>& hint : hints_) {
    // One leaf can sit in several hints, and Covering would read it there after it is freed.
    if (hint.load(std::memory_order_relaxed) == &leaf) hint.store(nullptr, std::memory_order_relaxed);
  }
  Detach(leaf);
  FreeLeaf(leaf);
}

void NameTree::SetHigh(NameTableLeaf& leaf, GLuint high) {
  // The new high must stay below the next leaf's low, as siblings are not sorted again.
  leaf.high = high;
  CoreUpdateSeparators(leaf.parent);
}

NameTableNode& NameTree::TakeSpareNode() {
  NameTableNode& node = *spareNodes_;
  spareNodes_ = std::exchange(node.parent, nullptr);
  --spareNodeCount_;
  return node;
}

void NameTree::AddSibling(NameSubtree& existing, NameSubtree& added) {
  if (!existing.parent) {
    NameTableNode& root = TakeSpareNode();
    CoreAddChild(root, existing);
    root_ = &root;
    ++depth_;
  }
  NameTableNode& parent = *existing.parent;
  CoreAddChild(parent, added);
  if (parent.childCount <= NameTableNode::kMaxChildren) return CoreUpdateSeparators(&parent);

  // Highs 10, 20, 30, 40 split into 10, 20 and 30, 40; the new half may then overfill the level
  // above.
  NameTableNode& upperHalf = TakeSpareNode();
  CoreSplitNode(parent, upperHalf);
  AddSibling(parent, upperHalf);
}

void NameTree::Detach(NameSubtree& subtree) {
  if (!subtree.parent) {
    root_ = nullptr;
    return;
  }
  NameTableNode& node = *subtree.parent;
  CoreRemoveChild(node, subtree);
  if (node.childCount >= NameTableNode::kMinChildren) return CoreUpdateSeparators(&node);

  NameSubtree& onlyChild = *node.children[0];
  if (!node.parent) {
    // A root with a single child gives way to it, so every leaf rises by one level.
    root_ = &onlyChild;
    onlyChild.parent = nullptr;
    --depth_;
    return IcdDelete(&node);
  }

  // A full neighbour can spare its nearest child; any other has room for this node's last.
  NameTableNode& neighbour = NeighbourOf(node);
  if (neighbour.childCount == NameTableNode::kMaxChildren) {
    const auto spare = ChildrenOf(neighbour);
    MoveChild(neighbour.high < onlyChild.high ? *spare.back() : *spare.front(), node);
    CoreUpdateSeparators(&neighbour);
    return CoreUpdateSeparators(&node);
  }
  MoveChild(onlyChild, neighbour);
  CoreUpdateSeparators(&neighbour);
  // The emptied node leaves its parent, which may in turn fall short. It is freed last because
  // Detach reads its parent.
  Detach(node);
  IcdDelete(&node);
}

}  // namespace zrv::gl
