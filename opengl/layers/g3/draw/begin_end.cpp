#include "opengl/layers/g3/draw/begin_end.h"

#include <span>

#include "opengl/base/current_context.h"
#include "opengl/context/command_prologue.h"
#include "opengl/context/gl_error.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/layers/common/helpers.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g3/draw/captured_primitive.h"
#include "opengl/layers/g3/draw/immediate_state.h"
#include "opengl/layers/g3/draw/material.h"
#include "opengl/layers/g3/draw/primitive_class.h"
#include "opengl/layers/g3/draw/wrap.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/g3_packets.h"
#include "opengl/layers/g3/input_regs.h"
#include "opengl/layers/g3/validate/paths.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/current_state.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/layer_vertex_slots.h"
#include "opengl/state/validation_state.h"
#include "opengl/swrast/vertex/immediate.h"

namespace zrv::gl {
namespace {

using namespace g3;
using namespace g3::vertex_input;

// Room that glBegin makes, so that the vertices of an ordinary primitive need no more than the limit's comparison.
constexpr size_t kBeginRoomWords = 4096 / kWordBytes;

void Refuse(GLenum error) { IcdSetGlError(error); }

// A loop that a full stream made a strip is closed by its first vertex, which brings the values it was drawn with;
// the values in force are given again after it, for the vertices that the following primitives take from them.
void CloseSplitLoop(GlContext& ctx) {
  G3ImmediateState& immediate = *G3(ctx).immediate;
  HwEmitSavedFirstVertex(ctx);
  immediate.loopFirstVertexSaved = false;
  Hw(ctx).savedFirstVertex = {};
  G3EmitCurrentAttributes(ctx);
}

}  // namespace

void G3OpenPrimitive(GlContext& ctx, GLenum mode) {
  G3ImmediateState& immediate = *G3(ctx).immediate;
  PacketWriter out = StreamWriter(ctx);
  out.Write(kPrimitiveType, kPrimitiveCodes[mode]);
  immediate.openPrimitive = out.Position() - 1;
}

void G3Begin(GLenum mode) {
  GlContext& ctx = CurrentContext();
  BeginState& begin = ctx.validation->BeginMode;
  if (begin == BeginState::kInsidePrimitive) return Refuse(GL_INVALID_OPERATION);
  if (begin == BeginState::kNeedsValidation) {
    CoreValidateIfPending(ctx);
    begin = BeginState::kOutside;
    // Validation may have installed another glBegin.
    return ctx.immediate->glBegin(mode);
  }
  if (mode > GL_POLYGON) return Refuse(GL_INVALID_ENUM);
  // The pipeline's next glBegin offers the primitive after this one to the card again.
  if (G3PrimitiveNeedsProcessor(ctx, mode)) return SwReopenPrimitive(ctx, mode);
  G3ContextState& state = G3(ctx);
  if (state.emulationUnit != kNoEmulationUnit && ctx.layerVertices->SetPrimitiveModeState) {
    ctx.layerVertices->SetPrimitiveModeState(ctx, mode);
  }
  G3ImmediateState& immediate = *state.immediate;
  immediate.mode = mode;
  immediate.loopFirstVertexSaved = immediate.firstVertexResent = immediate.continued = false;
  if (ctx.cursor->FreeDwords() < kBeginRoomWords) KifFlushCommandBuffer(ctx);
  // What vertices carried into another stream take where the primitive set nothing of its own before them.
  G3SyncCurrentAttributes(ctx);
  *immediate.opening = *ctx.current;
  begin = BeginState::kInsidePrimitive;
  G3OpenPrimitive(ctx, mode);
}

void G3End() {
  GlContext& ctx = CurrentContext();
  BeginState& begin = ctx.validation->BeginMode;
  if (begin != BeginState::kInsidePrimitive) return Refuse(GL_INVALID_OPERATION);
  G3ImmediateState& immediate = *G3(ctx).immediate;
  begin = BeginState::kOutside;
  G3EndVertexMaterials(ctx);
  uint32_t* const opened = std::exchange(immediate.openPrimitive, nullptr);
  uint32_t*& write = ctx.cursor->CommandWritePointer;
  // Nothing after the type packet: the packet is taken back.
  if (opened != nullptr && write == opened + 1) {
    write = opened - 1;
    return;
  }
  // A primitive that a full stream could not carry has ended already.
  if (opened == nullptr) return;
  if (immediate.mode == GL_LINE_LOOP && immediate.loopFirstVertexSaved) CloseSplitLoop(ctx);
  immediate.loopFirstVertexSaved = false;
  // The room behind the limit holds the closing packet, whatever the last vertex left.
  StreamWriter(ctx).Write(kPrimitiveEnd, kEndPrimitive);
  G3RecordCapturedRange(ctx, opened - 1, static_cast<uint32_t>(write - (opened - 1)),
                        CommandRecordKind::kPacketPrimitive);
  if (write >= ctx.cursor->CommandBufferLimit) KifFlushCommandBuffer(ctx);
}

}  // namespace zrv::gl
