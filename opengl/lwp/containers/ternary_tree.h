// A ternary search tree keyed by dword sequences: a key of n dwords is a path of n nodes linked through their equal
// children, and the equal child of the last one is a leaf that holds the value.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "opengl/lwp/containers/pool.h"

namespace zrv::gl {

struct LwpTreeNode {
  uintptr_t key;  // The value, in a leaf.
  LwpTreeNode* lower;
  LwpTreeNode* higher;
  LwpTreeNode* equal;
};

enum class LwpTreeInsert { kPresent, kInserted, kNoMemory };

struct LwpTernaryTree {
  static LwpTernaryTree* Create(const LwpMemory& memory, uint32_t extent);

  // The first value stored under a key stays.
  LwpTreeInsert Insert(std::span<const uint32_t> key, uintptr_t value);
  std::optional<uintptr_t> Find(std::span<const uint32_t> key) const;
  std::optional<uintptr_t> Delete(std::span<const uint32_t> key);
  void Clear();
  void Destroy();

  // A link to a node and the length of the path to it, as the walks of a deletion remember them.
  struct Step {
    LwpTreeNode** link;
    uint32_t depth;
  };

  LwpMemory memory;
  LwpTreeNode* root;
  LwpPool* nodes;
  uint32_t nodeCount;
  uint32_t maxDepth;
  Step* stack;
  uint32_t stackCapacity;

 private:
  LwpTreeNode* NewNode(uintptr_t key);
  void FreeNode(LwpTreeNode* node);
  bool ReserveStack(uint32_t steps);
  LwpTreeNode* const* FindLast(std::span<const uint32_t> key) const;
  void MeasureDepth();
};

}  // namespace zrv::gl
