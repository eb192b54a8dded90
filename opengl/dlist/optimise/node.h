// Geometry nodes: the records into which the optimiser turns glBegin ... glEnd, and which the layers draw whole.
#pragma once

#include <utility>

#include "opengl/base/vector.h"
#include "opengl/dlist/optimise/layout.h"
#include "opengl/dlist/store/record.h"

namespace zrv::gl {

constexpr bool IsNodeOpcode(ListOpcode opcode) {
  return opcode >= DL_OP_GEOMETRY_FORM0 && opcode <= DL_OP_GEOMETRY_SMALL_FORM5;
}
constexpr ListOpcode SmallFormOf(ListOpcode form) {
  return OpcodeAfter(form, DL_OP_GEOMETRY_SMALL_FORM0 - DL_OP_GEOMETRY_FORM0);
}

struct NodePrimitive {
  GLenum mode = 0;
  uint32_t firstVertex = 0;
  uint32_t vertexCount = 0;
  uint32_t firstIndex = 0;  // an even slot; the primitive has as many indices as vertices
};

// The head of a node's payload. Behind it lie
//   the vertices of all primitives, in order;
//   in an indexed node, the indices. Each counts from its primitive's first vertex and names that vertex itself or an
//     earlier one with the same bits, so drawing the vertices in order gives the same picture;
//   in a node of several primitives, the primitive arrays;
//   in a culled node, its CullTree.
struct GeometryNode {
  static constexpr int32_t kMixedModes = -1;

  // In the order in which they are stored, each with a word for every primitive.
  enum class Array { kFirstVertices, kVertexCounts, kFirstIndices, kIndexCounts, kModes };

  uint32_t primitiveCount = 1;
  int32_t mode = 0;
  uint32_t vertexCount = 0;
  uint32_t indexCount = 0;
  VertexLayout layout;
  uint32_t videoBuffer = 0;  // a handle; see DlNodeVideoBuffer

  bool IsIndexed() const { return indexCount != 0; }
  bool HasRanges() const { return primitiveCount > 1; }
  ListOpcode Form() const { return OpcodeAfter(DL_OP_GEOMETRY_FORM0, 2 * HasRanges() + IsIndexed()); }

  size_t VertexBytes() const { return size_t{vertexCount} * layout.Stride(); }
  size_t IndexBytes() const { return AlignUp(indexCount * sizeof(uint16_t), sizeof(uint32_t)); }
  size_t Bytes() const {  // without a tree
    return HasRanges() ? OffsetOf(Array::kModes) + (mode == kMixedModes ? ArrayBytes() : 0) : ArraysOffset();
  }

  const std::byte* Vertex(size_t index) const { return At<std::byte>(sizeof *this + index * layout.Stride()); }
  const Vec3& Position(size_t index) const { return *reinterpret_cast<const Vec3*>(Vertex(index)); }
  const uint16_t* Indices() const { return At<uint16_t>(sizeof *this + VertexBytes()); }
  const uint32_t* Words(Array array) const { return At<uint32_t>(OffsetOf(array)); }

  NodePrimitive Primitive(uint32_t i) const {
    if (!HasRanges()) return {static_cast<GLenum>(mode), 0, vertexCount, 0};
    return {mode == kMixedModes ? Words(Array::kModes)[i] : static_cast<GLenum>(mode), Words(Array::kFirstVertices)[i],
            Words(Array::kVertexCounts)[i], IsIndexed() ? Words(Array::kFirstIndices)[i] : 0};
  }

  // For the optimiser, once the head is complete.
  std::byte* Vertex(size_t index) { return const_cast<std::byte*>(std::as_const(*this).Vertex(index)); }
  uint16_t* Indices() { return const_cast<uint16_t*>(std::as_const(*this).Indices()); }

  void SetPrimitive(uint32_t i, const NodePrimitive& primitive) {
    if (!HasRanges()) return;
    const auto store = [&](Array array, uint32_t word) { const_cast<uint32_t*>(Words(array))[i] = word; };
    store(Array::kFirstVertices, primitive.firstVertex);
    store(Array::kVertexCounts, primitive.vertexCount);
    if (IsIndexed()) {
      store(Array::kFirstIndices, primitive.firstIndex);
      store(Array::kIndexCounts, primitive.vertexCount);
    }
    if (mode == kMixedModes) store(Array::kModes, primitive.mode);
  }

 private:
  template <typename T>
  const T* At(size_t offset) const {
    return reinterpret_cast<const T*>(reinterpret_cast<const std::byte*>(this) + offset);
  }

  size_t ArrayBytes() const { return primitiveCount * sizeof(uint32_t); }
  size_t ArraysOffset() const { return sizeof *this + VertexBytes() + IndexBytes(); }
  size_t OffsetOf(Array array) const {
    const Array place = array == Array::kModes && !IsIndexed() ? Array::kFirstIndices : array;
    return ArraysOffset() + static_cast<size_t>(place) * ArrayBytes();
  }
};
static_assert(sizeof(GeometryNode) == 24);

}  // namespace zrv::gl
