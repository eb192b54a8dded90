/*
 * Maps sequences of dwords to values by walking node by node: Follow picks the next link, and the
 * position in the key moves on only when a node matches. Keys must not be empty, and none may be a
 * prefix of another, because the shorter key's leaf sits where the longer key's next node would
 * be. maxDepth covers the path of each stored key, which lets Delete reserve its whole stack
 * before it changes anything.
 */
#include "opengl/lwp/containers/ternary_tree.h"

#include <algorithm>
#include <cstring>

namespace zrv::gl {
namespace {

constexpr uint32_t kLeastStack = 900;

// The link to follow from a node for one dword of a key.
template <typename Node>
auto Follow(Node* node, uint32_t word) {
  if (node->key == word) return &node->equal;
  return node->key > word ? &node->lower : &node->higher;
}

}  // namespace

LwpTernaryTree* LwpTernaryTree::Create(const LwpMemory& memory, uint32_t extent) {
  LwpTernaryTree* tree = memory.New<LwpTernaryTree>();
  if (tree == nullptr) return nullptr;
  *tree = {.memory = memory, .nodes = LwpPool::Create(memory, extent, sizeof(LwpTreeNode))};
  if (tree->nodes == nullptr || !tree->ReserveStack(kLeastStack)) {
    tree->Destroy();
    return nullptr;
  }
  return tree;
}

LwpTreeNode* LwpTernaryTree::NewNode(uintptr_t key) {
  auto* node = static_cast<LwpTreeNode*>(nodes->Take());
  if (node == nullptr) return nullptr;
  *node = {.key = key, .lower = nullptr, .higher = nullptr, .equal = nullptr};
  ++nodeCount;
  return node;
}

void LwpTernaryTree::FreeNode(LwpTreeNode* node) {
  nodes->Give(node);
  --nodeCount;
}

bool LwpTernaryTree::ReserveStack(uint32_t steps) {
  if (steps <= stackCapacity) return true;
  const uint32_t capacity = std::max({steps, kLeastStack, stackCapacity * 2});
  Step* grown = memory.NewArray<Step>(capacity);
  if (grown == nullptr) return false;
  // MeasureDepth may grow the stack in mid-walk, so its pending steps must move along.
  if (stack != nullptr) std::memcpy(grown, stack, stackCapacity * sizeof(Step));
  memory.Free(stack);
  stack = grown;
  stackCapacity = capacity;
  return true;
}

LwpTreeInsert LwpTernaryTree::Insert(std::span<const uint32_t> key, uintptr_t value) {
  LwpTreeNode** link = &root;
  uint32_t depth = 0;
  for (size_t i = 0;;) {
    // Nodes added before a failure stay in the tree without a leaf, so lookups miss them and a
    // later Insert goes on from there.
    if (*link == nullptr && (*link = NewNode(key[i])) == nullptr) return LwpTreeInsert::kNoMemory;
    LwpTreeNode* node = *link;
    // Sideways steps count too: with {5, 7} stored, {5, 3} passes 5, 7 and 3, a depth of 3 for two
    // dwords.
    ++depth;
    if (node->key == key[i] && i + 1 == key.size()) break;
    link = Follow(node, key[i]);
    if (node->key == key[i]) ++i;
  }
  // A path whose leaf could not be had earlier is completed now.
  LwpTreeNode* last = *link;
  if (last->equal != nullptr) return LwpTreeInsert::kPresent;
  if ((last->equal = NewNode(value)) == nullptr) return LwpTreeInsert::kNoMemory;
  maxDepth = std::max(maxDepth, depth);
  return LwpTreeInsert::kInserted;
}

LwpTreeNode* const* LwpTernaryTree::FindLast(std::span<const uint32_t> key) const {
  LwpTreeNode* const* link = &root;
  for (size_t i = 0; *link != nullptr;) {
    const LwpTreeNode* node = *link;
    if (node->key == key[i] && i + 1 == key.size()) return node->equal != nullptr ? link : nullptr;
    link = Follow(node, key[i]);
    if (node->key == key[i]) ++i;
  }
  return nullptr;
}

std::optional<uintptr_t> LwpTernaryTree::Find(std::span<const uint32_t> key) const {
  LwpTreeNode* const* last = FindLast(key);
  if (last == nullptr) return std::nullopt;
  return (*last)->equal->key;
}

std::optional<uintptr_t> LwpTernaryTree::Delete(std::span<const uint32_t> key) {
  // An empty result means an absent key or no memory for the stack; the tree is unchanged in both
  // cases. A key found here also lets the walk below do without null tests.
  if (FindLast(key) == nullptr || !ReserveStack(maxDepth)) return std::nullopt;
  uint32_t top = 0;
  LwpTreeNode** link = &root;
  for (size_t i = 0;;) {
    // The stack keeps links, not nodes, so that the climb can rewrite the pointer in the parent.
    stack[top] = {link, top + 1};
    ++top;
    LwpTreeNode* node = *link;
    if (node->key == key[i] && i + 1 == key.size()) break;
    link = Follow(node, key[i]);
    if (node->key == key[i]) ++i;
  }

  LwpTreeNode* last = *stack[top - 1].link;
  const uintptr_t value = last->equal->key;
  FreeNode(std::exchange(last->equal, nullptr));
  // Nodes that lead nowhere now go; the first that still leads to a key ends the climb.
  while (top > 0) {
    LwpTreeNode** const place = stack[--top].link;
    LwpTreeNode* node = *place;
    if (node->equal != nullptr) break;
    if (node->lower == nullptr && node->higher == nullptr) {
      *place = nullptr;
      FreeNode(node);
      // With this link cleared the parent may lead nowhere as well, so the climb goes on.
      continue;
    }
    if (node->higher != nullptr) {
      // Siblings under lower are smaller than those under higher, so they can hang from the
      // leftmost node there. If 5 goes, with 3 below it, 8 above it and 7 as the lower child of 8,
      // then 8 moves up and 3 goes under 7.
      LwpTreeNode* leftmost = node->higher;
      while (leftmost->lower != nullptr) leftmost = leftmost->lower;
      leftmost->lower = node->lower;
      *place = node->higher;
    } else {
      *place = node->lower;
    }
    FreeNode(node);
    break;
  }
  // The graft can lengthen a path and a removal can shorten one, so the depth is taken afresh.
  MeasureDepth();
  return value;
}

// A leaf has no children; it is not part of a key's path.
void LwpTernaryTree::MeasureDepth() {
  maxDepth = 0;
  if (root == nullptr) return;
  uint32_t top = 0;
  stack[top++] = {&root, 1};
  while (top > 0) {
    // The step is copied out because the pushes below reuse its slot and may replace the array.
    const Step step = stack[--top];
    LwpTreeNode* node = *step.link;
    maxDepth = std::max(maxDepth, step.depth);
    const LwpTreeNode* equal = node->equal;
    const bool leafBelow = equal != nullptr && !equal->lower && !equal->higher && !equal->equal;
    for (LwpTreeNode** child : {&node->lower, &node->higher, leafBelow ? nullptr : &node->equal}) {
      if (child == nullptr || *child == nullptr) continue;
      // Without room to walk on, no path is taken to be longer than the number of nodes.
      if (top == stackCapacity && !ReserveStack(stackCapacity * 2)) {
        maxDepth = nodeCount;
        return;
      }
      stack[top++] = {child, step.depth + 1};
    }
  }
}

void LwpTernaryTree::Clear() {
  // The nodes still to be freed are chained through their key fields, so no memory is needed.
  LwpTreeNode* pending = root;
  // A key of 0 reads back as the null pointer that ends the chain.
  if (pending != nullptr) pending->key = 0;
  while (pending != nullptr) {
    LwpTreeNode* node = pending;
    pending = reinterpret_cast<LwpTreeNode*>(node->key);
    for (LwpTreeNode* child : {node->lower, node->higher, node->equal}) {
      if (child == nullptr) continue;
      // This overwrites the child's key or value, but its own links stay intact until its turn
      // comes.
      child->key = reinterpret_cast<uintptr_t>(pending);
      pending = child;
    }
    FreeNode(node);
  }
  root = nullptr;
  maxDepth = 0;
}

void LwpTernaryTree::Destroy() {
  const LwpMemory owner = memory;
  if (nodes != nullptr) {
    Clear();
    nodes->Destroy();
  }
  owner.Free(stack);
  owner.Free(this);
}

}  // namespace zrv::gl
