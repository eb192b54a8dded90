// The 2-3 tree behind a name table. Its leaves are disjoint ranges of names, all at the same depth.
#pragma once

#include <GL/gl.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <span>

namespace zrv::gl {

struct NamedObject;
struct NameTableNode;

struct NameSubtree {
  NameTableNode* parent = nullptr;
  GLuint high = 0;  // the highest name in it
};

struct NameTableLeaf : NameSubtree {
  GLuint low = 0;
  NamedObject** objects = nullptr;  // a slot for each name; null when the names are only reserved

  bool Covers(GLuint name) const { return low <= name && name <= high; }
  size_t Size() const { return size_t{high} - low + 1; }
  std::span<NamedObject*> Slots() const { return {objects, objects ? Size() : 0}; }
  NamedObject*& Slot(GLuint name) const { return objects[name - low]; }
};

struct NameTableNode : NameSubtree {
  static constexpr uint32_t kMinChildren = 2;
  static constexpr uint32_t kMaxChildren = 3;

  // The highest names under the first two children; key2 is the largest name of all when there is no third child.
  GLuint key1 = 0;
  GLuint key2 = 0;
  uint32_t childCount = 0;
  std::array<NameSubtree*, kMaxChildren + 1> children{};  // one too many only while it is about to split
};

class NameTree {
 public:
  NameTree() = default;
  NameTree(const NameTree&) = delete;
  NameTree& operator=(const NameTree&) = delete;
  ~NameTree();

  // The first leaf that reaches up to the name, or null.
  NameTableLeaf* AtOrAfter(GLuint name) const {
    NameSubtree* subtree = root_;
    if (!subtree || subtree->high < name) return nullptr;
    for (int level = depth_; level > 0; --level) {
      const auto& node = static_cast<const NameTableNode&>(*subtree);
      subtree = node.children[(node.key1 < name) + (node.key2 < name)];
    }
    return static_cast<NameTableLeaf*>(subtree);
  }

  NameTableLeaf* Covering(GLuint name) const {
    std::atomic<NameTableLeaf*>& hint = hints_[(name * kHintMultiplier) >> (32 - kHintBits)];
    NameTableLeaf* leaf = hint.load(std::memory_order_relaxed);
    if (leaf && leaf->Covers(name)) return leaf;

    leaf = AtOrAfter(name);
    if (!leaf || !leaf->Covers(name)) return nullptr;
    hint.store(leaf, std::memory_order_relaxed);
    return leaf;
  }

  NameTableLeaf* First() const { return AtOrAfter(0); }
  NameTableLeaf* Next(const NameTableLeaf& leaf) const {
    return leaf.high == UINT32_MAX ? nullptr : AtOrAfter(leaf.high + 1);
  }

  // Sets aside all the records that two calls of Insert can need, so that a change never stops half-way.
  [[nodiscard]] bool PrepareInsertions();
  NameTableLeaf& Insert(GLuint low, GLuint high, NamedObject** objects = nullptr);

  // Frees the leaf and its slots. Other leaves keep their addresses.
  void Remove(NameTableLeaf& leaf);
  void SetHigh(NameTableLeaf& leaf, GLuint high);

 private:
  static constexpr uint32_t kPreparedInsertions = 2;
  static constexpr uint32_t kHintBits = 6;
  static constexpr uint32_t kHintMultiplier = 0x9E3779B1;  // spreads regular patterns of names

  NameTableNode& TakeSpareNode();
  void AddSibling(NameSubtree& existing, NameSubtree& added);
  void Detach(NameSubtree& subtree);

  NameSubtree* root_ = nullptr;
  int depth_ = 0;                        // levels of nodes above the leaves
  NameTableNode* spareNodes_ = nullptr;  // linked through `parent`
  uint32_t spareNodeCount_ = 0;
  std::array<NameTableLeaf*, kPreparedInsertions> spareLeaves_{};

  // Where names were last found, so that the few in use cost no descent however many there are. Readers race on it.
  mutable std::array<std::atomic<NameTableLeaf*>, 1 << kHintBits> hints_{};
};

}  // namespace zrv::gl
