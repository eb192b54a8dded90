/*
 * Keeps validation and the current attributes in step with replays of geometry nodes. A replay
 * first calls G3BeginBlockReplay, which compares the draw side and emulation class recorded in the
 * array streams with what the node needs and validates on a difference. It then draws,
 * revalidating between primitives if their modes differ, and finally adopts the node's last
 * values.
 */
#include "opengl/layers/g3/lists/list_replay.h"

#include <algorithm>

#include "opengl/context/command_prologue.h"
#include "opengl/context/context.h"
#include "opengl/context/primitive_check.h"
#include "opengl/context/state_change.h"
#include "opengl/dlist/optimise/node.h"
#include "opengl/layers/common/node_values.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g3/draw/array_streams.h"
#include "opengl/layers/g3/draw/primitive_class.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/input_regs.h"
#include "opengl/state/begin_state.h"
#include "opengl/state/current_state.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/layer_list_slots.h"
#include "opengl/state/layer_vertex_slots.h"
#include "opengl/state/validation_state.h"
#include "opengl/state/vertex_proc_slots.h"

namespace zrv::gl {

using namespace g3;

uint32_t G3BlockEmulationOf(const GlContext& ctx, GLenum mode) {
  return static_cast<uint32_t>(G3PrimitiveClassOf(ctx, mode, PointEmulation::kAttenuated));
}

void G3RevalidateForEmulation(GlContext& ctx, GLenum mode) {
  ArrayStreams& streams = *G3(ctx).arrayStreams;
  const uint32_t emulation = G3BlockEmulationOf(ctx, mode);
  if (emulation == streams.emulationClass) return;
  // The new class is stored before validation so that validation works from it, and the dirty bit
  // is what gives it something to do.
  streams.emulationClass = emulation;
  CoreMarkDirty(ctx, DirtyBitA::kGeneral);
  CoreValidateIfPending(ctx);
}

// Needs a count of at least one, because the first primitive's mode is read. On false the caller
// goes on to draw; on true it must return without drawing.
bool G3BeginBlockReplay(GlContext& ctx, DrawNodeProc LayerListSlots::*slot, const GeometryNode& node, uint32_t first,
                        uint32_t count, bool streamed) {
  ArrayStreams& streams = *G3(ctx).arrayStreams;
  // Entry 0 stands for the streams side and entry 1 for the immediate side. The side being
  // switched to is marked, so that its stream list is sent again.
  if (streams.streamDrawMode != streamed) G3(ctx).streamLayoutChanged[streamed ? 0 : 1] = true;
  if (RefusedInsidePrimitive(ctx)) return true;
  const uint32_t emulation = G3BlockEmulationOf(ctx, node.Primitive(first).mode);
  if (ctx.validation->BeginMode == BeginState::kNeedsValidation) {
    // Both fields are set before validating, so if the slot leads back here with validation done,
    // the comparison below finds no difference and the node is drawn.
    streams.streamDrawMode = streamed;
    streams.emulationClass = emulation;
    CoreValidateIfPending(ctx);
    ctx.vertexProcs->ColorProc(ctx);
    (ctx.layerLists->*slot)(ctx, node, first, count);  // Validation may have put another procedure there.
    return true;
  }
  if (streams.streamDrawMode != streamed || streams.emulationClass != emulation) {
    streams.streamDrawMode = streamed;
    streams.emulationClass = emulation;
    CoreMarkDirty(ctx, DirtyBitA::kGeneral);
    CoreValidateIfPending(ctx);
  }
  return false;
}

// A single such primitive is enough to answer for the whole range; an empty range gives false.
bool G3NodeHasProcessorOutline(const GlContext& ctx, const GeometryNode& node, uint32_t first, uint32_t count) {
  for (uint32_t i = first; i < first + count; ++i) {
    if (G3PrimitiveNeedsProcessor(ctx, node.Primitive(i).mode)) return true;
  }
  return false;
}

void G3SetBlockPrimitiveMode(GlContext& ctx, GLenum mode) {
  if (G3(ctx).emulationUnit != kNoEmulationUnit && ctx.layerVertices->SetPrimitiveModeState) {
    ctx.layerVertices->SetPrimitiveModeState(ctx, mode);
  }
}

void G3AdoptNodeValues(GlContext& ctx, const GeometryNode& node, bool tellEngine) {
  if (node.vertexCount == 0) return;
  CurrentAttributes& current = *ctx.current;
  const AdoptedValues adopted = AdoptLastVertexValues(node, current);
  // Room for the largest case, a normal, a colour and a coordinate packet of four values each. The
  // reservation precedes taking the writer.
  if (tellEngine) ReservePackets(ctx, 3 * PacketWords(4));
  PacketWriter out = StreamWriter(ctx);
  if (adopted.normal && tellEngine) out.Write(vertex_input::kNormal, current.normals[0]);
  if (adopted.color) {
    if (tellEngine) out.Write(vertex_input::kColor, current.color);
    ctx.vertexProcs->ColorProc(ctx);  // colour material follows the colour
  }
  if (adopted.texCoord && tellEngine) out.Write(vertex_input::TexCoord(0), current.texCoords[0]);
  // The packets that the immediate entries last wrote no longer hold the current values.
  g3::ReadBackPackets& readBack = G3(ctx).readBack;
  // All three are cleared, even when the node supplied only some of the values or the engine was
  // not told.
  readBack.colorPacket = readBack.normalPacket = readBack.texCoord0Packet = nullptr;
}

}  // namespace zrv::gl
