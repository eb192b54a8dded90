// Recording a small geometry node: the generic replay runs through the immediate entries with a dozen of them
// replaced by procedures that write the node's packets into its video buffer, exactly as sized beforehand.
#include <utility>

#include "opengl/base/current_context.h"
#include "opengl/context/context.h"
#include "opengl/dlist/optimise/replay.h"
#include "opengl/dlist/optimise/video_buffers.h"
#include "opengl/kernel/device/block_list.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g2/attribute_packets.h"
#include "opengl/layers/g2/list_nodes.h"
#include "opengl/layers/g2/primitive_codes.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/dispatch_table.h"

namespace zrv::gl {
namespace {

using namespace g2;

constexpr Register kPosition4{0x8C0};  // x, y, z and w.

// By the layout's texture-coordinate count, colour kind, normal and w: the bytes of the packets below.
constexpr uint32_t kTexCoordBytes[] = {0, 12, 12, 16, 20};
constexpr uint32_t kColorBytes[] = {0, 8, 16, 20};
constexpr uint32_t kNormalBytes = PacketWords(3) * kWordBytes;
constexpr uint32_t kPositionBytes[] = {PacketWords(3) * kWordBytes, PacketWords(4) * kWordBytes};

// The packets are written where the stream's write position points: into the buffer while a node is recorded.
PacketWriter Out() { return StreamWriter(CurrentContext()); }

template <size_t kCount>
void Put(Register first, const GLfloat* v) {
  std::array<float, kCount> values;
  std::copy_n(v, kCount, values.begin());
  Out().Write(first, values);
}

}  // namespace

void G2CaptureBegin(GLenum mode) { Out().Write(kTclPrimitive, kPrimitiveCodes[mode] | kStreamedPrimitive); }
void G2CaptureEnd() { Out().Write(kPrimitiveEnd, uint32_t{0}); }
void G2CaptureVertex3fv(const GLfloat* v) { Put<3>(kPosition, v); }
void G3CaptureVertex4fv(const GLfloat* v) { Put<4>(kPosition4, v); }
void G3CaptureNormal3fv(const GLfloat* v) { Put<3>(kNormal, v); }
void G2CaptureColor3fv(const GLfloat* v) { Put<3>(kColor, v); }
void G2CaptureColor4fv(const GLfloat* v) { Put<4>(kColor, v); }
void G2CaptureColor4ubv(const GLubyte* v) {
  Out().Write(kPackedColor, uint32_t{v[0]} | uint32_t{v[1]} << 8 | uint32_t{v[2]} << 16 | uint32_t{v[3]} << 24);
}
void G2CaptureTexCoord1fv(const GLfloat* v) { Out().Write(kTexCoord0, v[0], 0.0f); }
void G2CaptureTexCoord2fv(const GLfloat* v) { Put<2>(kTexCoord0, v); }
void G3CaptureTexCoord3fv(const GLfloat* v) { Put<3>(kTexCoord0, v); }
void G3CaptureTexCoord4fv(const GLfloat* v) { Put<4>(kTexCoord0, v); }

namespace {

// The entries that a recording borrows from the immediate table, with what stands in them meanwhile.
#define G2_CAPTURED_ENTRIES(X)           \
  X(glBegin, G2CaptureBegin)             \
  X(glEnd, G2CaptureEnd)                 \
  X(glVertex3fv, G2CaptureVertex3fv)     \
  X(glVertex4fv, G3CaptureVertex4fv)     \
  X(glNormal3fv, G3CaptureNormal3fv)     \
  X(glColor3fv, G2CaptureColor3fv)       \
  X(glColor4fv, G2CaptureColor4fv)       \
  X(glColor4ubv, G2CaptureColor4ubv)     \
  X(glTexCoord1fv, G2CaptureTexCoord1fv) \
  X(glTexCoord2fv, G2CaptureTexCoord2fv) \
  X(glTexCoord3fv, G3CaptureTexCoord3fv) \
  X(glTexCoord4fv, G3CaptureTexCoord4fv)

struct CaptureEntries {
#define G2_CAPTURE_ENTRY(entry, procedure) decltype(DispatchTable::entry) entry = procedure;
  G2_CAPTURED_ENTRIES(G2_CAPTURE_ENTRY)
#undef G2_CAPTURE_ENTRY

  // Twice gives the table back what it had.
  void SwapWith(DispatchTable& table) {
#define G2_SWAP_ENTRY(entry, procedure) std::swap(table.entry, entry);
    G2_CAPTURED_ENTRIES(G2_SWAP_ENTRY)
#undef G2_SWAP_ENTRY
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

uint32_t G2CapturedVertexBytes(uint32_t layoutNumber) {
  const VertexLayout layout{layoutNumber};
  return kTexCoordBytes[layout.TexCoordSize()] + kColorBytes[static_cast<uint32_t>(layout.ColorKind())] +
         (layout.HasNormal() ? kNormalBytes : 0) + kPositionBytes[layout.HasW()];
}

bool G2DrawListBlock(GlContext& ctx, ListVideoBuffer& buffer) {
  const GeometryNode& node = *buffer.node;
  buffer.bytesPerVertex = G2CapturedVertexBytes(node.layout.number);
  const uint64_t size =
      uint64_t{node.vertexCount} * buffer.bytesPerVertex + uint64_t{node.primitiveCount} * kG2CapturedPrimitiveBytes;
  // The recorder of repeated frames gives its video memory up to the list.
  CallIfSet(ctx.layer->VetchDiscardRecordings, ctx);
  if (size > UINT32_MAX || !KifAllocContextBlock(ctx, buffer.block, static_cast<uint32_t>(size))) {
    buffer.block = {};
    return false;
  }
  if (!IsSmallForm(OpcodeOf(node))) {
    KifFreeBlock(ctx, buffer.block);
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
