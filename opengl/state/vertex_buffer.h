// A batch of software vertices, with the procedures that process and draw it.
#pragma once

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "opengl/base/allocation.h"
#include "opengl/base/limits.h"
#include "opengl/base/vector.h"
#include "opengl/state/batch_procs.h"

namespace zrv::gl {

struct MaterialRecord;
struct SwVertex;

// A whole number of lines, triangles and quads, and an even number of a strip's triangles.
inline constexpr int32_t kSwBatchSize = 48;
inline constexpr int32_t kSwImmediateCapacity = 72;

// Bits of passFlags.
inline constexpr uint32_t kBatchFinished = 0x8;         // SwFinishVertices has run
inline constexpr uint32_t kBatchContinuesLater = 0x10;  // this flush is in the middle of a primitive
inline constexpr uint32_t kBatchContinued = 0x20;       // and so was an earlier one

// The bit of sizeMask for a position of two, three or four components.
constexpr uint32_t SizeMaskBit(uint32_t components) { return 1u << (components - 2); }

// How vertices are filled and processed in the current state. The immediate and the array buffer have the same.
struct SwVertexPath {
  SwCopyProc copyProc = nullptr;  // the current attributes into a new vertex
  int32_t copyIndex = 0;
  int32_t unitCount = 0;
  std::array<uint8_t, kTextureCoordSlots> units{};  // those whose coordinates are copied

  std::array<SwBatchProc, 3> eyeProc{};  // by components - 2
  SwBatchProc projectProc = nullptr;
  SwBatchProc userClipProc = nullptr;
  SwBatchProc normalProc = nullptr;
  SwBatchProc fogProc = nullptr;

  // By sizeMask: from object to clip coordinates, and from there to all that VertexNeeds asks for.
  const SwBatchProc* arrayTransformProcs = nullptr;
  const SwBatchProc* transformProcs = nullptr;
};

// Rows by primitive mode, for batches without and with a clip code. SwSetRenderTables puts them into both buffers.
struct SwRenderTables {
  const SwBatchProc* renderProcs = nullptr;
  const SwBatchProc* renderClippedProcs = nullptr;
  const SwIndexedBatchProc* indexedRenderProcs = nullptr;
  const SwIndexedBatchProc* indexedRenderClippedProcs = nullptr;
};

struct SwVertexBuffer : SwVertexPath, SwRenderTables {
  std::span<SwVertex> NewVertices() const;
  void ResetClipCodes() {
    clipOr = userClipOr = 0;
    clipAnd = userClipAnd = ~0u;
  }

  SwVertex* vertices = nullptr;
  int32_t capacity = 0;
  void* block = nullptr;  // the allocation that holds the vertices
  int32_t alignment = 32;
  int32_t granularity = 12;

  int32_t count = 0;     // the vertices that have been filled
  int32_t advance = 0;   // 1 between glBegin and glEnd, so that a vertex given outside is not kept
  int32_t firstNew = 0;  // the vertices that the per-vertex passes have yet to see
  int32_t newCount = 0;
  int32_t first = 0;  // the vertices that the primitive procedures draw
  int32_t flushCount = 0;

  uint32_t clipOr = 0;
  uint32_t clipAnd = ~0u;
  uint32_t userClipOr = 0;
  uint32_t userClipAnd = ~0u;
  uint32_t passFlags = 0;
  GLenum mode = GL_POINTS;
  int32_t finished = 0;
  uint32_t sizeMask = 0;
  std::array<bool, kTextureCoordSlots> unitQNotOne{};
  std::array<bool, kTextureCoordSlots> unitDirty{};

  const SwCarryProc* carryProcs = nullptr;  // by primitive mode

  // Once a material changes inside a lit primitive of curved patches, the material that each vertex was given under,
  // by slot, for the new vertices of its patches to mix. A slot without one takes the material in force when drawn.
  // The materials, one for each slot, are made with the buffer, apart from this record: code that makes or frees a
  // buffer includes the material's record.
  std::array<bool, kSwImmediateCapacity> materialKept{};
  OwnedArray<PerFace<MaterialRecord>> keptMaterials;
  bool anyMaterialKept = false;

  void ForgetMaterials(int32_t from) {
    if (!anyMaterialKept) return;
    std::fill(materialKept.begin() + std::clamp(from, 0, kSwImmediateCapacity), materialKept.end(), false);
    anyMaterialKept = from > 0;
  }
  void MoveMaterial(int32_t to, int32_t from);
};

}  // namespace zrv::gl
