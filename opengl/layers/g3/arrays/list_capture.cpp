// Recording a small geometry node: the generic replay runs through the immediate entries with a dozen of them
// replaced by procedures that write the node's packets into its video buffer, exactly as sized beforehand.
#include <algorithm>
#include <utility>

#include "opengl/base/current_context.h"
#include "opengl/context/context.h"
#include "opengl/dlist/optimise/replay.h"
#include "opengl/dlist/optimise/video_buffers.h"
#include "opengl/kernel/device/block_list.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g2/list_nodes.h"
#include "opengl/layers/g3/arrays/list_blocks.h"
#include "opengl/layers/g3/arrays/stream_packets.h"
#include "opengl/layers/g3/g3_packets.h"
#include "opengl/layers/g3/g3_regs.h"
#include "opengl/state/dispatch_table.h"

namespace zrv::gl {
namespace {

using namespace g3;

// By the layout's texture-coordinate count, colour kind, normal and w: the bytes of the packets below.
constexpr uint32_t kTexCoordBytes[] = {0, 12, 12, 16, 20};
constexpr uint32_t kColorBytes[] = {0, 8, 16, 20};
constexpr uint32_t kNormalBytes = PacketWords(3) * kWordBytes;
constexpr uint32_t kPositionBytes[] = {PacketWords(3) * kWordBytes, PacketWords(4) * kWordBytes};

PacketWriter Out() { return StreamWriter(CurrentContext()); }

template <size_t kCount>
void Put(Register first, const GLfloat* v) {
  std::array<float, kCount> values;
  std::copy_n(v, kCount, values.begin());
  Out().Write(first, values);
}

}  // namespace

void G3CaptureBegin(GLenum mode) { Out().Write(vertex_input::kPrimitiveType, StreamPrimitiveCode(mode)); }
void G3CaptureEnd() { Out().Write(vertex_input::kPrimitiveEnd, uint32_t{0}); }
void G3CaptureColor3fv(const GLfloat* v) { Put<3>(vertex_input::kColor, v); }
void G3CaptureColor4fv(const GLfloat* v) { Put<4>(vertex_input::kColor, v); }
void G3CaptureColor4ubv(const GLubyte* v) {
  Out().Write(vertex_input::kPackedColor,
              uint32_t{v[0]} | uint32_t{v[1]} << 8 | uint32_t{v[2]} << 16 | uint32_t{v[3]} << 24);
}
void G3CaptureVertex3fv(const GLfloat* v) { Put<3>(vertex_input::kPosition3, v); }

namespace {

// The entries that a recording borrows from the immediate table, with what stands in them meanwhile. The normal,
// coordinate and four-component position packets are the second generation's.
#define G3_CAPTURED_ENTRIES(X)           \
  X(glBegin, G3CaptureBegin)             \
  X(glEnd, G3CaptureEnd)                 \
  X(glVertex3fv, G3CaptureVertex3fv)     \
  X(glVertex4fv, G3CaptureVertex4fv)     \
  X(glNormal3fv, G3CaptureNormal3fv)     \
  X(glColor3fv, G3CaptureColor3fv)       \
  X(glColor4fv, G3CaptureColor4fv)       \
  X(glColor4ubv, G3CaptureColor4ubv)     \
  X(glTexCoord1fv, G2CaptureTexCoord1fv) \
  X(glTexCoord2fv, G2CaptureTexCoord2fv) \
  X(glTexCoord3fv, G3CaptureTexCoord3fv) \
  X(glTexCoord4fv, G3CaptureTexCoord4fv)

struct CaptureEntries {
#define G3_CAPTURE_ENTRY(entry, procedure) decltype(DispatchTable::entry) entry = procedure;
  G3_CAPTURED_ENTRIES(G3_CAPTURE_ENTRY)
#undef G3_CAPTURE_ENTRY

  // Twice gives the table back what it had.
  void SwapWith(DispatchTable& table) {
#define G3_SWAP_ENTRY(entry, procedure) std::swap(table.entry, entry);
    G3_CAPTURED_ENTRIES(G3_SWAP_ENTRY)
#undef G3_SWAP_ENTRY
  }
};

// Nodes are long records: the header word, then the payload's size, then the payload.
ListOpcode OpcodeOf(const GeometryNode& node) {
  return static_cast<ListOpcode>(reinterpret_cast<const uint32_t*>(&node)[-2] & 0xFFFF);
}

bool IsSmallForm(ListOpcode opcode) {
  return opcode >= DL_OP_GEOMETRY_SMALL_FORM0 && opcode <= DL_OP_GEOMETRY_SMALL_FORM5;
}

}  // namespace

uint32_t G3CapturedVertexBytes(uint32_t layoutNumber) {
  const VertexLayout layout{layoutNumber};
  return kTexCoordBytes[layout.TexCoordSize()] + kColorBytes[static_cast<uint32_t>(layout.ColorKind())] +
         (layout.HasNormal() ? kNormalBytes : 0) + kPositionBytes[layout.HasW()];
}

bool G3DrawListBlock(GlContext& ctx, ListVideoBuffer& buffer) {
  const GeometryNode& node = *buffer.node;
  buffer.bytesPerVertex = G3CapturedVertexBytes(node.layout.number);
  const uint64_t size =
      uint64_t{node.vertexCount} * buffer.bytesPerVertex + uint64_t{node.primitiveCount} * kG3CapturedPrimitiveBytes;
  // Only a small node is recorded; the check comes before anything is allocated or borrowed, so that a refusal
  // leaves the stream's write position and the immediate entries as they were.
  if (!IsSmallForm(OpcodeOf(node)) || size > UINT32_MAX ||
      !KifAllocContextBlock(ctx, buffer.block, static_cast<uint32_t>(size))) {
    buffer.block = {};
    return false;
  }

  // The stand-ins find their context as the thread's current one.
  const BorrowedContext borrowed(ctx);
  uint32_t* const streamPosition =
      std::exchange(ctx.commands->CommandWritePointer, reinterpret_cast<uint32_t*>(buffer.block.cpuAddress));
  CaptureEntries entries;
  entries.SwapWith(*ctx.immediate);
  KifReplayBlock(ctx, node, 0, node.primitiveCount);
  entries.SwapWith(*ctx.immediate);

  // A read drains the processor's write-combining buffers before the engine can come for the packets.
  [[maybe_unused]] const uint32_t lastWord = reinterpret_cast<volatile uint32_t*>(buffer.block.cpuAddress + size)[-1];
  ctx.commands->CommandWritePointer = streamPosition;
  return true;
}

}  // namespace zrv::gl
