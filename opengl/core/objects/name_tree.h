// The 2-3 tree behind a name table. Its leaves are disjoint ranges of names, all at the same depth.
#pragma once

#include <GL/gl.h>

#include <array>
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
    NameTableLeaf* leaf = AtOrAfter(name);
    return leaf && leaf->low <= name ? leaf : nullptr;
  }

  NameTableLeaf* First() const { return AtOrAfter(0); }
  NameTableLeaf* Next(const NameTableLeaf& leaf) const {
    return leaf.high == UINT32_MAX ? nullptr : AtOrAfter(leaf.high + 1);
  }

  // Sets aside all the records that two calls of Insert can need, so that a change never stops half-way.
  [[nodiscard]] bool PrepareInsertions();
  NameTableLeaf& Insert(GLuint low, GLuint high, NamedObject** objects = nullptr);

  // Frees the leaf and its slots. Other leaves stay where they are.
  void Remove(NameTableLeaf& leaf);
  void SetHigh(NameTableLeaf& leaf, GLuint high);

 private:
  static constexpr uint32_t kPreparedInsertions = 2;

  NameTableNode& TakeSpareNode();
  NameTableLeaf& PlaceOf(GLuint name) const;
  void AddSibling(NameSubtree& existing, NameSubtree& added);
  void Detach(NameSubtree& subtree);

  NameSubtree* root_ = nullptr;
  int depth_ = 0;                        // levels of nodes above the leaves
  NameTableNode* spareNodes_ = nullptr;  // linked through `parent`
  uint32_t spareNodeCount_ = 0;
  std::array<NameTableLeaf*, kPreparedInsertions> spareLeaves_{};
};

}  // namespace zrv::gl
