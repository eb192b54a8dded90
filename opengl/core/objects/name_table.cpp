#include "opengl/core/objects/name_table.h"

#include <algorithm>
#include <utility>

#include "opengl/base/allocation.h"
#include "opengl/context/gl_error.h"
#include "opengl/state/named_object.h"

namespace zrv::gl {
namespace {

// Binding one of many reserved names gives slots to a window around it only; neighbouring windows then grow together.
constexpr uint32_t kWindowNames = 16;
constexpr size_t kMaxMergedSlots = 1024;

using Slots = OwnedArray<NamedObject*>;

struct NameRange {
  size_t Size() const { return size_t{high} - low + 1; }

  GLuint low;
  GLuint high;
};

bool OutOfMemory() {
  IcdSetGlError(GL_OUT_OF_MEMORY);
  return false;
}

bool CoreResizeLeafObjects(NameTableLeaf& leaf, size_t slots) {
  void* resized = IcdRealloc(leaf.objects, slots * sizeof *leaf.objects);
  if (resized) leaf.objects = static_cast<NamedObject**>(resized);
  return resized != nullptr;
}

// Narrows the leaf. Slots that cannot be given back are merely unused.
void CoreSetLeafRange(NameTree& tree, NameTableLeaf& leaf, NameRange range) {
  if (leaf.objects && range.low != leaf.low) {
    std::ranges::copy(leaf.Slots().subspan(range.low - leaf.low, range.Size()), leaf.objects);
  }
  if (leaf.objects) CoreResizeLeafObjects(leaf, range.Size());
  leaf.low = range.low;
  tree.SetHigh(leaf, range.high);
}

// The two leaves touch. Merging only saves room, so it is left out when memory is short.
void CoreMergeLeaves(NameTree& tree, NameTableLeaf& lower, NameTableLeaf& upper) {
  if (!lower.objects != !upper.objects) return;
  if (lower.objects) {
    const size_t slots = lower.Size() + upper.Size();
    if (slots > kMaxMergedSlots || !CoreResizeLeafObjects(lower, slots)) return;
    std::ranges::copy(upper.Slots(), lower.objects + lower.Size());
  }
  const GLuint high = upper.high;
  tree.Remove(upper);
  tree.SetHigh(lower, high);
}

// The leaf may be gone afterwards.
void CoreMergeLeafWithNeighbours(NameTree& tree, NameTableLeaf& leaf) {
  if (NameTableLeaf* next = tree.Next(leaf); next && next->low == leaf.high + 1) CoreMergeLeaves(tree, leaf, *next);
  if (NameTableLeaf* previous = leaf.low ? tree.Covering(leaf.low - 1) : nullptr)
    CoreMergeLeaves(tree, *previous, leaf);
}

// The gap between the two leaves, either of which may be missing, is large enough. Where a leaf of reserved names
// borders on it, that leaf grows.
GLuint ReserveBetween(NameTree& tree, NameTableLeaf* before, NameTableLeaf* after, uint32_t count) {
  const GLuint first = before ? before->high + 1 : 1;
  if (before && !before->objects) {
    tree.SetHigh(*before, before->high + count);
    CoreMergeLeafWithNeighbours(tree, *before);
  } else if (after && !after->objects) {
    return after->low -= count;
  } else {
    tree.Insert(first, first + count - 1);
  }
  return first;
}

// No remainder is left that would be smaller than a window.
NameRange WindowAround(GLuint name, const NameTableLeaf& reserved) {
  const GLuint low = name - std::min(kWindowNames / 2, name - reserved.low);
  const GLuint high = low + std::min(kWindowNames - 1, reserved.high - low);
  return {low - reserved.low < kWindowNames ? reserved.low : low,
          reserved.high - high < kWindowNames ? reserved.high : high};
}

// Takes a part of its range away from the leaf. For a hole in the middle an insertion is prepared, and `upperSlots`
// are those of the names above the hole.
void CutFromLeaf(NameTree& tree, NameTableLeaf& leaf, NameRange cut, NamedObject** upperSlots = nullptr) {
  const NameRange below{leaf.low, cut.low - 1};
  const NameRange above{cut.high + 1, leaf.high};
  const bool keepsBelow = cut.low > leaf.low;
  const bool keepsAbove = cut.high < leaf.high;

  if (!keepsBelow && !keepsAbove) return tree.Remove(leaf);
  CoreSetLeafRange(tree, leaf, keepsBelow ? below : above);
  if (keepsBelow && keepsAbove) tree.Insert(above.low, above.high, upperSlots);
}

// For a name that has no slot yet; `reserved` is the leaf that covers it, if any.
bool BindInNewLeaf(NameTree& tree, NameTableLeaf* reserved, GLuint name, NamedObject* object) {
  const NameRange window = reserved ? WindowAround(name, *reserved) : NameRange{name, name};
  Slots slots;
  if (!tree.PrepareInsertions() || (object && !slots.Allocate(window.Size()))) return OutOfMemory();

  if (object) slots[name - window.low] = object;
  if (reserved) CutFromLeaf(tree, *reserved, window);
  CoreMergeLeafWithNeighbours(tree, tree.Insert(window.low, window.high, slots.Release()));
  return true;
}

// A delete procedure may flush and so walk the table, which must not find the object any more.
void EmptySlots(GlContext& ctx, const NameTable& table, std::span<NamedObject*> slots) {
  for (NamedObject*& slot : slots) {
    if (NamedObject* object = std::exchange(slot, nullptr)) table.kind.deleteProc(ctx, *object);
  }
}

bool DeleteFromLeaf(GlContext& ctx, NameTable& table, NameTableLeaf& leaf, NameRange cut) {
  Slots upperSlots;
  if (cut.low > leaf.low && cut.high < leaf.high) {
    const size_t upperCount = leaf.objects ? leaf.high - cut.high : 0;
    if (!table.tree.PrepareInsertions() || !upperSlots.Allocate(upperCount)) return OutOfMemory();
    std::ranges::copy(leaf.Slots().last(upperCount), upperSlots.begin());
  }
  if (leaf.objects) EmptySlots(ctx, table, leaf.Slots().subspan(cut.low - leaf.low, cut.Size()));
  CutFromLeaf(table.tree, leaf, cut, upperSlots.Release());
  return true;
}

void RunForEachObject(GlContext& ctx, const NameTable& table, NamedObjectKind::ObjectProc proc) {
  if (proc) CoreForEachNamedObject(table, [&](NamedObject& object) { proc(ctx, object); });
}

}  // namespace

NameTable* CoreCreateNameTable(const NamedObjectKind& kind) {
  NameTable* table = IcdNew<NameTable>(kind);
  if (!table) OutOfMemory();
  return table;
}

void CoreDestroyNameTable(GlContext& ctx, NameTable* table) {
  if (!table) return;
  for (NameTableLeaf* leaf = table->tree.First(); leaf; leaf = table->tree.Next(*leaf)) {
    EmptySlots(ctx, *table, leaf->Slots());
  }
  IcdDelete(table);
}

GLuint CoreReserveNames(NameTable& table, uint32_t count) {
  NameTree& tree = table.tree;
  if (count == 0) return 0;
  if (!tree.PrepareInsertions()) {
    OutOfMemory();
    return 0;
  }

  NameTableLeaf* before = nullptr;
  for (NameTableLeaf* after = tree.First();; after = tree.Next(*before)) {
    const uint64_t lastNeeded = uint64_t{before ? before->high : 0} + count;
    if (after ? lastNeeded < after->low : lastNeeded <= UINT32_MAX) return ReserveBetween(tree, before, after, count);
    if (!after) return 0;
    before = after;
  }
}

void CoreGenNames(NameTable& table, uint32_t count, GLuint* names) {
  if (!names) return;
  const GLuint first = CoreReserveNames(table, count);
  for (uint32_t i = 0; i < count; ++i) names[i] = first ? first + i : 0;
}

bool CoreBindName(GlContext& ctx, NameTable& table, GLuint name, NamedObject* object) {
  NameTableLeaf* leaf = table.tree.Covering(name);
  if (leaf && leaf->objects) {
    EmptySlots(ctx, table, {&leaf->Slot(name), 1});
    leaf->Slot(name) = object;
  } else if ((object || !leaf) && !BindInNewLeaf(table.tree, leaf, name, object)) {
    return false;
  }
  if (object) object->refCount = 1;
  return true;
}

NamedObject* CoreFindName(const NameTable& table, GLuint name) {
  const NameTableLeaf* leaf = table.tree.Covering(name);
  return leaf && leaf->objects ? leaf->Slot(name) : nullptr;
}

bool CoreIsNameUsed(const NameTable& table, GLuint name) { return table.tree.Covering(name) != nullptr; }

void CoreDeleteNameRange(GlContext& ctx, NameTable& table, GLuint first, uint32_t count) {
  if (count == 0) return;
  const GLuint last = first + std::min(count - 1, UINT32_MAX - first);
  for (NameTableLeaf* leaf; (leaf = table.tree.AtOrAfter(first)) && leaf->low <= last;) {
    if (!DeleteFromLeaf(ctx, table, *leaf, {std::max(first, leaf->low), std::min(last, leaf->high)})) return;
  }
}

void CoreDeleteNames(GlContext& ctx, NameTable& table, uint32_t count, const GLuint* names) {
  for (uint32_t start = 0, end = 0; start < count; start = end) {
    end = start + 1;
    while (end < count && names[end] == uint64_t{names[end - 1]} + 1) ++end;
    CoreDeleteNameRange(ctx, table, names[start], end - start);
  }
}

void CoreCheckNamedObjects(GlContext& ctx, const NameTable& table) {
  RunForEachObject(ctx, table, table.kind.checkProc);
}

void CoreRestoreNamedObjects(GlContext& ctx, const NameTable& table) {
  RunForEachObject(ctx, table, table.kind.restoreProc);
}

}  // namespace zrv::gl
