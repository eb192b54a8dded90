/*
 * Draws nodes by sending their vertices, one at a time, through the context's immediate entries. A
 * procedure is instantiated for each vertex layout, and the table picks one by the node's layout
 * number. The variants for the forms first turn a pending revalidation into a dirty bit and then
 * take the same path. Two installers fill the eight node slots of a layer, either with the plain
 * procedure or with these variants.
 */
#include "opengl/dlist/optimise/replay.h"

#include <utility>

#include "opengl/context/context.h"
#include "opengl/context/state_change.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/layer_list_slots.h"
#include "opengl/state/validation_state.h"

namespace zrv::gl {
namespace {

// With the layout as a template argument the offsets are constants and the attribute tests leave
// no branches in the vertex loop. The range first and count is one of primitives, not of vertices.
template <uint32_t kLayoutNumber>
void DlReplayRanges(GlContext& ctx, const GeometryNode& node, uint32_t first, uint32_t count) {
  constexpr VertexLayout kLayout{kLayoutNumber};
  // Offsets are counted in floats to step a float pointer: a stride of 24 bytes becomes 6.
  constexpr size_t kStride = kLayout.Stride() / sizeof(float);
  constexpr size_t kNormal = kLayout.NormalOffset() / sizeof(float);
  constexpr size_t kColor = kLayout.ColorOffset() / sizeof(float);
  constexpr size_t kTexCoord = kLayout.TexCoordOffset() / sizeof(float);

  // Each entry is read when it is called: a layer may change them in the middle of a primitive.
  const DispatchTable& gl = *ctx.immediate;
  const auto* vertices = reinterpret_cast<const float*>(node.Vertex(0));
  for (uint32_t i = first; i < first + count; ++i) {
    const NodePrimitive primitive = node.Primitive(i);
    // With a stride of 6 floats, a primitive whose first vertex is 10 starts at float 60.
    const float* v = vertices + primitive.firstVertex * kStride;
    gl.glBegin(primitive.mode);
    // The end is fixed before v moves, and v reaches it exactly because both lie whole strides
    // apart. A primitive without vertices still gets its glBegin and glEnd.
    for (const float* end = v + primitive.vertexCount * kStride; v != end; v += kStride) {
      // Attributes go before the position, since glVertex takes the current values with it; one
      // sent later would belong to the next vertex.
      if constexpr (kLayout.TexCoordSize() == 1) gl.glTexCoord1fv(v + kTexCoord);
      if constexpr (kLayout.TexCoordSize() == 2) gl.glTexCoord2fv(v + kTexCoord);
      if constexpr (kLayout.TexCoordSize() == 3) gl.glTexCoord3fv(v + kTexCoord);
      if constexpr (kLayout.TexCoordSize() == 4) gl.glTexCoord4fv(v + kTexCoord);
      if constexpr (kLayout.ColorKind() == NodeColor::kBytes)
        gl.glColor4ubv(reinterpret_cast<const GLubyte*>(v + kColor));
      if constexpr (kLayout.ColorKind() == NodeColor::kRgb) gl.glColor3fv(v + kColor);
      if constexpr (kLayout.ColorKind() == NodeColor::kRgba) gl.glColor4fv(v + kColor);
      if constexpr (kLayout.HasNormal()) gl.glNormal3fv(v + kNormal);
      if constexpr (kLayout.HasW()) {
        // The position lies at the start of the vertex and needs no offset.
        gl.glVertex4fv(v);
      } else {
        gl.glVertex3fv(v);
      }
    }
    gl.glEnd();
  }
}

template <uint32_t... kLayouts>
constexpr std::array<DrawNodeProc, sizeof...(kLayouts)> ReplayProcs(std::integer_sequence<uint32_t, kLayouts...>) {
  // The expansion keeps the order of the sequence, so entry n holds the procedure for layout n.
  return {DlReplayRanges<kLayouts>...};
}

}  // namespace

constinit const std::array<DrawNodeProc, kVertexLayoutCount> NodeReplayTable =
    ReplayProcs(std::make_integer_sequence<uint32_t, kVertexLayoutCount>());

void KifReplayBlock(GlContext& ctx, const GeometryNode& node, uint32_t firstPrimitive, uint32_t primitiveCount) {
  // The number is used unchecked and must be below kVertexLayoutCount.
  NodeReplayTable[node.layout.number](ctx, node, firstPrimitive, primitiveCount);
}

namespace {

void AskForPendingRevalidation(GlContext& ctx) {
  // The exchange clears the request, so one request marks the state dirty once, however many nodes
  // follow.
  if (std::exchange(ctx.validation->PendingNodeRevalidation, 0) != 0) CoreMarkDirty(ctx, DirtyBitA::kGeneral);
}

}  // namespace

// The four variants have equal bodies: what differs between forms is settled by node.Primitive.
// The mark must precede the replay, so that the replay's own commands can act on it.
void KifReplayBlockForm1(GlContext& ctx, const GeometryNode& node, uint32_t firstPrimitive, uint32_t primitiveCount) {
  AskForPendingRevalidation(ctx);
  KifReplayBlock(ctx, node, firstPrimitive, primitiveCount);
}
void KifReplayBlockForm2(GlContext& ctx, const GeometryNode& node, uint32_t firstPrimitive, uint32_t primitiveCount) {
  AskForPendingRevalidation(ctx);
  KifReplayBlock(ctx, node, firstPrimitive, primitiveCount);
}
void KifReplayBlockForm3(GlContext& ctx, const GeometryNode& node, uint32_t firstPrimitive, uint32_t primitiveCount) {
  AskForPendingRevalidation(ctx);
  KifReplayBlock(ctx, node, firstPrimitive, primitiveCount);
}
void KifReplayBlockForm4(GlContext& ctx, const GeometryNode& node, uint32_t firstPrimitive, uint32_t primitiveCount) {
  AskForPendingRevalidation(ctx);
  KifReplayBlock(ctx, node, firstPrimitive, primitiveCount);
}

void DlInstallNodeReplayForwarders(LayerListSlots& lists) {
  lists.DrawListBlockKind1 = lists.DrawListBlockKind5 = KifReplayBlockForm1;
  lists.DrawListBlockKind2 = lists.DrawListBlockKind6 = KifReplayBlockForm2;
  lists.DrawListBlockKind3 = lists.DrawListBlockKind7 = KifReplayBlockForm3;
  lists.DrawListBlockKind4 = lists.DrawListBlockKind8 = KifReplayBlockForm4;
}

// Nodes drawn through these slots leave PendingNodeRevalidation as it is. Both installers write
// all eight slots, so the later call wins.
void DlInstallNodeReplay(LayerListSlots& lists) {
  lists.DrawListBlockKind1 = lists.DrawListBlockKind2 = lists.DrawListBlockKind3 = lists.DrawListBlockKind4 =
      KifReplayBlock;
  lists.DrawListBlockKind5 = lists.DrawListBlockKind6 = lists.DrawListBlockKind7 = lists.DrawListBlockKind8 =
      KifReplayBlock;
}

}  // namespace zrv::gl
