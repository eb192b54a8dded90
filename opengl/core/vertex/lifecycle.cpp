/*
 * Prepares the vertex arrays of a context, releases their memory, and fills in the vertex commands
 * of a dispatch table. Initialisation gives all array records common defaults, then describes each
 * slot by its place in a SwVertex and its current value, and last allocates the scratch space for
 * curvettas, whose success is its answer. A failed allocation leaves what it did obtain in the
 * array state, where CoreFreeArrayScratch finds it.
 */
#include "opengl/core/vertex/lifecycle.h"

#include "common/numeric.h"
#include "opengl/base/implementation_limits.h"
#include "opengl/base/limits.h"
#include "opengl/context/context.h"
#include "opengl/core/objects/buffer_reference.h"
#include "opengl/core/vertex/array_fetch.h"
#include "opengl/core/vertex/attribute_entries.h"
#include "opengl/core/vertex/element_entries.h"
#include "opengl/core/vertex/entries.h"
#include "opengl/core/vertex/selectors.h"
#include "opengl/state/array_state.h"
#include "opengl/state/array_vertices.h"
#include "opengl/state/current_state.h"
#include "opengl/state/material_record.h"
#include "opengl/state/vertex.h"

namespace zrv::gl {
namespace {

constexpr size_t kScratchAlignment = 32;
constexpr size_t kTriangleCorners = 3;

// Runs after the common defaults are set, since its last lines replace two of them.
void DescribeSlots(GlContext& ctx) {
  auto& records = ctx.arrays->ArrayRecords;
  const CurrentAttributes& current = *ctx.current;
  constexpr GLenum kStream0 = VERTEX_STREAM_BASE;
  constexpr GLenum kStream1 = VERTEX_STREAM_BASE + 1;
  const auto describe = [&](uint32_t slot, int32_t size, size_t offset, std::span<const float> value, bool normalized,
                            GLenum selector = 0) {
    ArrayRecord& record = records[slot];
    record.size = size;
    record.vertexOffset = static_cast<uint32_t>(offset);
    // This is an address inside the context's current attributes and not a copy. Later changes of
    // the value show through it, and those attributes must not move while the records are in use.
    record.currentPointer = value.data();
    record.currentCount = static_cast<int32_t>(value.size());
    record.currentProc = record.selectedProc = CoreCurrentValueProc(ctx, slot);
    record.normalized = normalized;
    record.selector = selector;
  };

  // The position has no current value to fall back on, so the empty span leaves a null pointer and
  // a count of 0. The second stream's position does have one.
  describe(kVertexArray, 4, offsetof(SwVertex, obj), {}, false, kStream0);
  describe(kVertexArray + 1, 4, offsetof(SwVertex, streamObj), current.streamPositions[1], false, kStream1);
  describe(kNormalArray, 3, offsetof(SwVertex, normal), current.normals[0], true, kStream0);
  describe(kNormalArray + 1, 3, offsetof(SwVertex, streamNormal), current.normals[1], true, kStream1);
  // The coordinates of the units lie one after another in a SwVertex, a Vec4 apart, so unit 2 is
  // found 32 bytes after unit 0.
  for (uint32_t unit = 0; unit < kTextureCoordSlots; ++unit) {
    describe(kTexCoordArray + unit, 4, offsetof(SwVertex, texCoord) + unit * sizeof(Vec4), current.texCoords[unit],
             false, GL_TEXTURE0_ARB + unit);
  }
  describe(kWeightArray, 1, offsetof(SwVertex, weights), current.weights, true);
  describe(kColorArray, 4, offsetof(SwVertex, frontColor), current.color, true);
  describe(kSecondaryColorArray, 3, offsetof(SwVertex, frontSecondary), current.secondaryColor, true);
  describe(kFogCoordArray, 1, offsetof(SwVertex, fogCoord), {&current.fogCoord, 1}, true);
  describe(kEdgeFlagArray, 1, offsetof(SwVertex, flags), {}, false);
  describe(kElementArray, 1, 0, {}, false);

  records[kEdgeFlagArray].type = GL_INT;
  records[kElementArray].type = GL_NONE;
  // Positions and weights need their own range routines instead of the default one.
  records[kVertexArray].rangeProc = CoreFillPositionRange;
  records[kWeightArray].rangeProc = CoreFillWeightRange;
}

// Sizes both blocks for the highest level. On failure it returns at once and frees nothing.
bool AllocateCurvettaScratch(CurvettaScratchSpace& scratch, size_t maxLevel) {
  // A triangle of points with maxLevel + 2 rows: level 4 gives 1 + 2 + ... + 6 = 21 vertices, and
  // 3 * 6 * 6 = 108 indices.
  const size_t vertices = (maxLevel + 2) * (maxLevel + 3) / 2;
  const size_t indices = kTriangleCorners * (maxLevel + 2) * (maxLevel + 2);
  scratch.block = IcdAlloc(vertices * sizeof(SwVertex) + kScratchAlignment);
  scratch.indices = static_cast<uint32_t*>(IcdCalloc(indices, sizeof(uint32_t)));
  if (!scratch.block || !scratch.indices) return false;

  // Aligning moves the start up by at most 31 bytes, which the extra kScratchAlignment bytes
  // cover. The block keeps the address as allocated, for that is the one to free.
  scratch.vertices =
      reinterpret_cast<SwVertex*>(AlignUp(reinterpret_cast<uintptr_t>(scratch.block), kScratchAlignment));
  // The capacities have 16 bits, which hold the index count up to level 145: 3 * 147 * 147 =
  // 64827.
  scratch.vertexCapacity = static_cast<uint16_t>(vertices);
  scratch.indexCapacity = static_cast<uint16_t>(indices);
  return true;
}

}  // namespace

bool CoreInitArrayState(GlContext& ctx) {
  VertexArrayState& arrays = *ctx.arrays;
  for (ArrayRecord& record : arrays.ArrayRecords) {
    record.context = &ctx;
    record.emitProc = CoreNoOpArrayProc;
    record.rangeProc = CoreFillAttributeRange;
  }
  DescribeSlots(ctx);
  arrays.ArrayFlags = ARRAY_FLAG_NO_VERTEX | ARRAY_FLAG_LOCKED_STALE;
  arrays.ElementRangeEmitter = CoreFillActiveArrays;
  arrays.FastRangeEmitterA = CoreFillOneUnitLayout;
  arrays.FastRangeEmitterB = CoreFillTwoUnitLayout;
  return AllocateCurvettaScratch(arrays.CurvettaScratch, ctx.limits->maxCurvettaLevel);
}

void CoreFreeArrayScratch(GlContext& ctx) {
  VertexArrayState& arrays = *ctx.arrays;
  CoreDetachArraysFromBuffers(ctx);
  // Each exchange empties the state before the memory goes, so no pointer to a freed block stays
  // behind.
  IcdFree(std::exchange(ctx.arrayVertices->ArrayVertexBuffer, {}).block);
  const CurvettaScratchSpace scratch = std::exchange(arrays.CurvettaScratch, {});
  IcdFree(scratch.block);
  IcdFree(scratch.indices);
}

void CoreInstallVertexEntries(DispatchTable& table) {
  CoreInstallCurrentEntries(table);
  CoreInstallConvertingVertexEntries(table);
  InstallIndexEntries(table);
  InstallSelectionEntries(table);
  InstallGenericAttributeEntries(table);
  InstallArrayPointerEntries(table);
  InstallInterleavedArrayEntry(table);
  InstallArrayDrawEntries(table);
  InstallMeshDrawEntries(table);
}

}  // namespace zrv::gl
