// Recording a small geometry node: the generic replay runs through the immediate entries with a dozen of them
// replaced by procedures that write the node's packets where the stream's write position points, which is the
// node's video buffer while it is recorded.
#pragma once

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "opengl/base/call_if_set.h"
#include "opengl/base/current_context.h"
#include "opengl/dlist/optimise/list_video_buffer.h"
#include "opengl/dlist/optimise/replay.h"
#include "opengl/dlist/optimise/video_buffers.h"
#include "opengl/kernel/device/block_list.h"
#include "opengl/layers/common/stream.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/layer_list_slots.h"

namespace zrv::gl {

// Only the small forms of a node are recorded.
bool IsSmallGeometryNode(const GeometryNode& node);

// The captured bytes of one vertex of a node layout: its coordinates, colour, normal and position packets.
uint32_t CapturedVertexBytes(uint32_t layoutNumber);

// The stand-ins' packets, into the current context's stream.
inline PacketWriter CaptureOut() { return StreamWriter(CurrentContext()); }

template <size_t kCount>
void CaptureFloats(Register first, const GLfloat* v) {
  std::array<float, kCount> values;
  std::copy_n(v, kCount, values.begin());
  CaptureOut().Write(first, values);
}

// A stand-in that writes the entry's `kCount` floats into the registers from `kFirst` on.
template <Register kFirst, size_t kCount>
void CaptureFloatsInto(const GLfloat* v) {
  CaptureFloats<kCount>(kFirst, v);
}

// A stand-in for a single texture coordinate, which the engine takes as s and a t of 0.
template <Register kFirst>
void CaptureCoordinateSInto(const GLfloat* v) {
  CaptureOut().Write(kFirst, v[0], 0.0f);
}

inline void CapturePackedColor(Register reg, const GLubyte* v) {
  CaptureOut().Write(reg, uint32_t{v[0]} | uint32_t{v[1]} << 8 | uint32_t{v[2]} << 16 | uint32_t{v[3]} << 24);
}

// The entries that a recording borrows from the immediate table; a layer fills one with its stand-ins.
#define ZRV_CAPTURED_ENTRIES(X) \
  X(glBegin)                    \
  X(glEnd)                      \
  X(glVertex3fv)                \
  X(glVertex4fv)                \
  X(glNormal3fv)                \
  X(glColor3fv)                 \
  X(glColor4fv)                 \
  X(glColor4ubv)                \
  X(glTexCoord1fv)              \
  X(glTexCoord2fv)              \
  X(glTexCoord3fv)              \
  X(glTexCoord4fv)

struct CaptureStandIns {
#define ZRV_CAPTURE_ENTRY(entry) decltype(DispatchTable::entry) entry = nullptr;
  ZRV_CAPTURED_ENTRIES(ZRV_CAPTURE_ENTRY)
#undef ZRV_CAPTURE_ENTRY

  // Twice gives the table back what it had.
  void SwapWith(DispatchTable& table) {
#define ZRV_SWAP_ENTRY(entry) std::swap(table.entry, entry);
    ZRV_CAPTURED_ENTRIES(ZRV_SWAP_ENTRY)
#undef ZRV_SWAP_ENTRY
  }
};

#undef ZRV_CAPTURED_ENTRIES

// Replays the buffer's node into its block of `size` bytes, with the stand-ins in the immediate table meanwhile.
inline void CaptureNodeIntoBlock(GlContext& ctx, const ListVideoBuffer& buffer, uint64_t size,
                                 CaptureStandIns standIns) {
  const GeometryNode& node = *buffer.node;
  // The stand-ins find their context as the thread's current one.
  const BorrowedContext borrowed(ctx);
  uint32_t* const streamPosition =
      std::exchange(ctx.cursor->CommandWritePointer, reinterpret_cast<uint32_t*>(buffer.block.cpuAddress));
  standIns.SwapWith(*ctx.immediate);
  KifReplayBlock(ctx, node, 0, node.primitiveCount);
  standIns.SwapWith(*ctx.immediate);
  // A read drains the processor's write-combining buffers before the engine can come for the packets.
  [[maybe_unused]] const uint32_t lastWord = reinterpret_cast<volatile uint32_t*>(buffer.block.cpuAddress + size)[-1];
  ctx.cursor->CommandWritePointer = streamPosition;
}

// Records the buffer's node through the stand-ins, `bytesPerPrimitive` for the begin and end of each primitive.
// False, with the buffer given no block, for a node that is not small or without memory. The check comes before
// anything is allocated or borrowed, so that a refusal leaves the stream and the immediate entries as they were.
inline bool CaptureSmallNode(GlContext& ctx, ListVideoBuffer& buffer, uint32_t bytesPerPrimitive,
                             const CaptureStandIns& standIns) {
  const GeometryNode& node = *buffer.node;
  buffer.bytesPerVertex = CapturedVertexBytes(node.layout.number);
  const uint64_t size =
      uint64_t{node.vertexCount} * buffer.bytesPerVertex + uint64_t{node.primitiveCount} * bytesPerPrimitive;
  if (!IsSmallGeometryNode(node) || size > UINT32_MAX) {
    buffer.block = {};
    return false;
  }
  // The recorder of repeated frames gives its video memory up to the list.
  CallIfSet(ctx.layerLists->VetchDiscardRecordings, ctx);
  if (!KifAllocContextBlock(ctx, buffer.block, static_cast<uint32_t>(size))) {
    buffer.block = {};
    return false;
  }
  CaptureNodeIntoBlock(ctx, buffer, size, standIns);
  return true;
}

}  // namespace zrv::gl
